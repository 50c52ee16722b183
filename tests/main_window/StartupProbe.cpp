// Runs the program's real start-up with the command line it is given, then prints what the main
// window shows once it is up and closes it through File > Exit. GLYPH_PROBE_THROW names a window
// whose creation fails (to exercise the start-up guard). Error reports are printed, not shown.

#include "app/Startup.h"
#include "forms/main/Main.h"
#include "platform/system/Exceptions.h"
#include "platform/vcl/TStatusBar.h"

#include <QAction>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    glyph::StartupHooks hooks;
    hooks.reportSink = [](const QString& title, const QString& text) {
        std::printf("report\t%s\t%s\n", title.toUtf8().constData(), text.toUtf8().constData());
    };
    if (const char* failing = std::getenv("GLYPH_PROBE_THROW")) {
        const std::string name = failing;
        hooks.beforeCreateForm = [name](const char* form) {
            if (name == form)
                throw Exception(QStringLiteral("cannot build %1").arg(QString::fromUtf8(form)));
        };
    }
    hooks.whenRunning = [] {
        std::printf("status\t%s\n", Form1->StatusBar1->SimpleText().toUtf8().constData());
        std::printf("items\t%d\t%d\n", Form1->ListView1->Items()->Count(),
                    Form1->ListView2->Items()->Count());
        std::fflush(stdout);
        Form1->Exit1->trigger();
    };
    const int code = glyph::runGlyphbrowser(argc, argv, hooks);
    std::printf("exit\t%d\n", code);
    return code;
}
