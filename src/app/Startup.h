#pragma once
// The program's start-up and run, inside the start-up guard.

#include <QString>
#include <functional>

namespace glyph {

struct StartupHooks {
    // Runs right before each window is created; a test makes it throw to exercise the guard.
    std::function<void(const char* formName)> beforeCreateForm;
    // Runs once the main window has been shown, instead of waiting for the user (tests).
    std::function<void()> whenRunning;
    // Receives the error reports instead of a message box (tests).
    std::function<void(const QString& title, const QString& text)> reportSink;
};

// Sets up the application object (titled "Glyphbrowser"), creates the main window and the About
// box, shows the main window and processes events until it is closed. An exception that escapes
// start-up is shown in the error report. Returns 0, the exit code; --help and --version as the
// first argument print their text and return at once (see InfoOptions.h).
int runGlyphbrowser(int& argc, char** argv, const StartupHooks& hooks = {});

} // namespace glyph
