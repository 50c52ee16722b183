// Runs the program's real start-up with the command line it is given, then prints what the main
// window shows once it is up and closes it through File > Exit. Error reports are printed, one line
// each (a line break in one written as "\n"), instead of shown. GLYPH_PROBE_THROW names a window
// whose creation fails (to exercise the start-up guard).
// GLYPH_PROBE_CLOSE_WHILE_MODAL ("about" or "report", then "window" or "program") instead opens
// that modal dialog, sends the main window a close (as the window system's QWindow::close() or
// the program's QWidget::close()), prints which windows are still shown, closes the dialog and
// then closes the main window the same way.

#include "app/Startup.h"
#include "forms/about/About.h"
#include "forms/main/Main.h"
#include "platform/system/Exceptions.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/TStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Closes the main window as the window system or as the program would.
void closeMainWindow(bool fromWindowSystem)
{
    if (fromWindowSystem)
        Form1->windowHandle()->close();
    else
        Form1->close();
}

// Opens the dialog `what` modally, sends the main window a close while it is open, prints what is
// still shown, closes the dialog, then closes the main window again.
void closeWhileModal(const std::string& what, bool fromWindowSystem)
{
    QTimer::singleShot(0, [fromWindowSystem] {
        QWidget* dialog = QApplication::activeModalWidget();
        std::printf("dialog\t%s\n", dialog ? dialog->metaObject()->className() : "none");
        closeMainWindow(fromWindowSystem);
        std::printf("after close\t%d\t%d\n", int(Form1->isVisible()),
                    dialog ? int(dialog->isVisible()) : -1);
        std::fflush(stdout);
        if (dialog == AboutBox)
            AboutBox->Button1->click();
        else if (dialog)
            dialog->close();
    });
    if (what == "about")
        Form1->About1->trigger();
    else
        Application->ShowException(Exception(QStringLiteral("report")));
    std::printf("dialog closed\t%d\n", int(Form1->isVisible()));
    std::fflush(stdout);
    closeMainWindow(fromWindowSystem);
}

} // namespace

int main(int argc, char** argv)
{
    glyph::StartupHooks hooks;
    const char* modalClose = std::getenv("GLYPH_PROBE_CLOSE_WHILE_MODAL");
    const std::string modal = modalClose ? modalClose : "";
    if (modal.empty()) {
        hooks.reportSink = [](const QString& title, const QString& text) {
            // One line per report: a line break inside it is written as "\n".
            const QString line = QString(text).replace(u'\n', QStringLiteral("\\n"));
            std::printf("report\t%s\t%s\n", title.toUtf8().constData(), line.toUtf8().constData());
        };
    }
    if (const char* failing = std::getenv("GLYPH_PROBE_THROW")) {
        const std::string name = failing;
        hooks.beforeCreateForm = [name](const char* form) {
            if (name == form)
                throw Exception(QStringLiteral("cannot build %1").arg(QString::fromUtf8(form)));
        };
    }
    hooks.whenRunning = [modal] {
        std::printf("status\t%s\n", Form1->StatusBar1->SimpleText().toUtf8().constData());
        std::printf("items\t%d\t%d\n", Form1->ListView1->Items()->Count(),
                    Form1->ListView2->Items()->Count());
        std::fflush(stdout);
        if (modal.empty())
            Form1->Exit1->trigger();
        else
            closeWhileModal(modal.substr(0, modal.find(' ')), modal.ends_with(" window"));
    };
    const int code = glyph::runGlyphbrowser(argc, argv, hooks);
    std::printf("exit\t%d\n", code);
    return code;
}
