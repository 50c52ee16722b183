#pragma once
// The child processes of the end-to-end tests: the display servers and buses they start, and the
// tools that drive and observe them.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Polls `condition` every 100 ms until it holds or `timeoutMs` has passed; its last answer.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// Runs a tool of the display server (up to 30 s) in `environment`; its standard output, and its
// exit code in `exitCode` (-1 when it did not exit normally).
QByteArray runTool(const QProcessEnvironment& environment, const QString& program,
                   const QStringList& arguments, int* exitCode = nullptr);

// The first line a started server writes to its standard output (its display number or bus
// address), trimmed; empty when none came within `timeoutMs` or the server ended.
QByteArray firstOutputLine(QProcess& server, int timeoutMs = 20000);

// Ends a server: asks it to terminate, kills it when it has not ended within 5 s.
void stopServer(QProcess& server);
