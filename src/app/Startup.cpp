#include "app/Startup.h"

#include "app/InfoOptions.h"

#include "forms/about/About.h"
#include "forms/main/Main.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/PixelAlignedFrameStyle.h"
#include "platform/vcl/QtTranslations.h"
#include "platform/vcl/ScreenCenter.h"
#include "resources/MainIcon.h"

#include <QApplication>
#include <QFont>
#include <QMenuBar>
#include <QTimer>
#include <memory>

namespace glyph {

namespace {

// Neither Japanese font package answers to the family names the windows ask for; map them to the
// Japanese faces that are installed so that Qt does not borrow glyphs from a fallback font.
void substituteFonts()
{
    const QStringList gothic = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")};
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), gothic);
    // Faces with Times New Roman's widths, so that the About box's lines fit as designed.
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Nimbus Roman"),
                                QStringLiteral("Tinos")});
}

} // namespace

int runGlyphbrowser(int& argc, char** argv, const StartupHooks& hooks)
{
    // --help and --version answer before anything needs a display.
    if (const auto status = handleInfoOptions(argc, argv))
        return *status;
    QApplication qtApplication(argc, argv); // removes Qt's own options from argv
    // Over the style Qt chose (or -style named): frames on whole device pixels at every scale.
    QApplication::setStyle(new PixelAlignedFrameStyle(QApplication::style()->name()));
    substituteFonts();
    glyph::installQtTranslations(); // Qt's dialogs and buttons in Japanese
    TApplication application(argc, argv);
    if (hooks.reportSink)
        application.setReportSinkForTesting(hooks.reportSink);
    std::unique_ptr<TForm1> mainForm;
    std::unique_ptr<TAboutBox> aboutBox;
    try {
        application.Title = QStringLiteral("Glyphbrowser");
        QApplication::setApplicationDisplayName(QString());
        QApplication::setWindowIcon(mainIconIcon());
        QGuiApplication::setDesktopFileName(QStringLiteral("io.github.glyphbrowser.Glyphbrowser"));

        if (hooks.beforeCreateForm)
            hooks.beforeCreateForm("Form1");
        mainForm = std::make_unique<TForm1>();
        if (hooks.beforeCreateForm)
            hooks.beforeCreateForm("AboutBox");
        // The main window is the box's transient parent, so the window system keeps the box above
        // it. The box is destroyed first, below, which takes it out of its parent's children.
        aboutBox = std::make_unique<TAboutBox>(mainForm.get());
        AboutBox = aboutBox.get();

        // The client area below the menu bar is 592 x 354, centred at the first showing.
        mainForm->resize(592, 354 + mainForm->menuBar()->sizeHint().height());
        glyph::centreOnScreen(*mainForm); // its frame, once the window manager has framed it
        mainForm->show();
        mainForm->activateWindow(); // no window manager may be there to do it (a bare X server)
        if (hooks.whenRunning)
            QTimer::singleShot(0, hooks.whenRunning);
        QApplication::exec();
    } catch (...) {
        application.HandleException();
    }
    AboutBox = nullptr;
    aboutBox.reset();
    mainForm.reset();
    return 0;
}

} // namespace glyph
