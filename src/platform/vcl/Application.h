#pragma once
// The application object: its title, the error report, and the run-time's command-line access.

#include "platform/system/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class TApplication {
public:
    // argc/argv after Qt has removed its own options (QApplication edits them in place).
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    QString Title;

    // The error report: a modal critical message box captioned with Title, one OK button.
    void ShowException(const Exception& e);
    // Shows the exception being handled (call inside a catch block); EAbort stays silent. Maps
    // std::bad_alloc to the resources error and any other std::exception to an Exception with
    // its what() text.
    void HandleException();

    // While held, reports wait in order and are shown when the last hold is released. A form
    // holds them through its first showing: a modal box must not run while Qt walks the window's
    // children to show them (a nested event loop there can delete a child under the walk).
    void holdReports() { ++holds_; }
    void releaseReports();

    // Arguments after the program's name; the count stops at the first empty argument.
    int ParamCount() const;
    QByteArray ParamStr(int index) const; // 0 is the program's name; bytes as given

    // Tests replace the message box to read the reports instead of showing them.
    using ReportSink = std::function<void(const QString& title, const QString& text)>;
    void setReportSinkForTesting(ReportSink sink) { reportSink_ = std::move(sink); }

private:
    void showReport(const QString& text);
    int& argc_;
    char** argv_;
    ReportSink reportSink_;
    int holds_ = 0;
    QStringList held_;
};

// The one application object of the process (set while a TApplication exists).
extern TApplication* Application;

// The text the error report shows: the message with a "." appended unless it is empty or ends in
// "." or a character whose code is below that of ".".
namespace glyph {
QString errorReportText(const QString& message);
} // namespace glyph
