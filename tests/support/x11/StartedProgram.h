#pragma once
// The program under test as a child process: started in the display server's environment and a
// working folder of the test's own, and killed, if it is still running, when the test leaves the
// scope (also when a check fails part-way), so that no program outlives its test.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class StartedProgram : public QProcess {
public:
    StartedProgram(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, const QString& workingDirectory)
    {
        setProcessEnvironment(environment);
        setWorkingDirectory(workingDirectory);
        start(program, arguments);
    }
    ~StartedProgram() override
    {
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished(5000);
        }
    }
};
