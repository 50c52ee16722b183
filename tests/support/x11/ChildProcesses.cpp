/*
 * Starts, polls and stops child processes with bounded waits, so that a hung tool or server cannot
 * block a test for good. Polling checks a condition between short sleeps, while output is gathered
 * until a line is complete.
 */
#include "tests/support/x11/ChildProcesses.h"

#include <QDeadlineTimer>
#include <QThread>

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(100);
    }
    // One more check after the deadline catches a condition that came true during the last sleep.
    return condition();
}

QByteArray runTool(const QProcessEnvironment& environment, const QString& program,
                   const QStringList& arguments, int* exitCode)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

QByteArray firstOutputLine(QProcess& server, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QByteArray out;
    while (!deadline.hasExpired() && !out.contains('\n') && server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        out += server.readAllStandardOutput();
    }
    out += server.readAllStandardOutput();
    // Without a newline indexOf gives -1 and left() returns nothing, so a half-written line is not
    // reported.
    return out.left(out.indexOf('\n')).trimmed();
}

void stopServer(QProcess& server)
{
    if (server.state() == QProcess::NotRunning)
        return;
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
    server.waitForFinished(2000);
}
