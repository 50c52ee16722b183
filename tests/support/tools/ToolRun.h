#pragma once
// glyphbrowser-extract run as a child process, for the tests of its command line.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct Run {
    int status = -1;
    QByteArray out, err;
};

// Runs the tool with `args` (under the command `prefix` when one is given), standard output to
// `stdoutFile` when one is given.
inline Run run(const QStringList& args, const QStringList& prefix = {},
               const QString& stdoutFile = {})
{
    QProcess tool;
    if (!stdoutFile.isEmpty())
        tool.setStandardOutputFile(stdoutFile);
    if (prefix.isEmpty())
        tool.start(EXTRACT_TOOL, args);
    else
        tool.start(prefix.front(), prefix.mid(1) + QStringList(EXTRACT_TOOL) + args);
    Run result;
    // A tool that opens a FIFO for writing blocks for ever: give up after 20 s.
    if (!tool.waitForFinished(20000)) {
        tool.kill();
        tool.waitForFinished();
        result.err = "timed out";
        return result;
    }
    if (tool.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = tool.exitCode();
    result.out = tool.readAllStandardOutput();
    result.err = tool.readAllStandardError();
    return result;
}
