/*
 * Turns exceptions into error reports and gives access to the command line. HandleException sorts
 * the exception in flight and passes it to ShowException, which completes the text and either
 * queues it while a hold is in force or sends it to showReport. Releasing the last hold drains the
 * queue in order.
 */
#include "platform/vcl/Application.h"

#include "platform/vcl/ErrorReportBox.h"

#include <QApplication>
#include <new>

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : argc_(argc), argv_(argv)
{
    Application = this;
}

TApplication::~TApplication()
{
    if (Application == this)
        Application = nullptr;
}

QString glyph::errorReportText(const QString& message)
{
    if (message.isEmpty())
        return message;
    const char16_t last = message.back().unicode();
    // A final "!" (0x21) or ")" (0x29) lies below "." (0x2E) and stays as it is; a letter gets the
    // period.
    if (last == u'.' || last < u'.')
        return message;
    return message + u'.';
}

void TApplication::ShowException(const Exception& e)
{
    const QString text = glyph::errorReportText(e.Message());
    if (holds_ > 0) {
        held_ << text;
        return;
    }
    showReport(text);
}

void TApplication::releaseReports()
{
    if (holds_ > 0 && --holds_ > 0)
        return;
    // holds_ is checked again before each report, because a modal box runs an event loop in which
    // a new hold may begin; the remaining reports then wait for its release.
    while (!held_.isEmpty() && holds_ == 0)
        showReport(held_.takeFirst());
}

void TApplication::showReport(const QString& text)
{
    if (reportSink_) {
        reportSink_(Title, text);
        return;
    }
    glyph::showErrorReportBox(Title, text,
                              QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                : QApplication::activeWindow());
}

void TApplication::HandleException()
{
    try {
        // Rethrows the exception being handled so that its type picks the branch; with none in
        // flight this ends in std::terminate.
        throw;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowException(e);
    } catch (const std::bad_alloc&) {
        ShowException(EOutOfResources());
    } catch (const std::exception& e) {
        ShowException(Exception(QString::fromLocal8Bit(e.what())));
    }
}

int TApplication::ParamCount() const
{
    int count = 0;
    for (int i = 1; i < argc_ && argv_[i] && argv_[i][0] != '\0'; ++i)
        ++count;
    return count;
}

QByteArray TApplication::ParamStr(int index) const
{
    if (index < 0 || index >= argc_ || !argv_[index])
        return {};
    return QByteArray(argv_[index]);
}
