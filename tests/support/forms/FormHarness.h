#pragma once
// What the main window's GUI tests share: a fixture file with three icons, the main window shown
// and active, keys sent where the keyboard sends them, the error reports captured, and a main()
// that sets up the application objects the form needs.

#include "forms/main/Main.h"
#include "platform/vcl/Application.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace harness {

// Icon k (0, 1, 2) of the fixture: one colour each, at 32 x 32 and 16 x 16 in its own shade, with
// a transparent 4 x 4 (2 x 2) top-left corner that shows white in a bitmap.
inline uint32_t colour(int k, int size)
{
    static const uint32_t large[] = {0xFF1F6FB4, 0xFFB4321F, 0xFF2FA24B};
    static const uint32_t small[] = {0xFF7A1FB4, 0xFFB49A1F, 0xFF1FB4A8};
    return size == 32 ? large[k] : small[k];
}

inline fixture::Image iconImage(int k, int size)
{
    fixture::Image image;
    image.pixels = fixture::Pixels::filled(size, size, colour(k, size));
    for (int y = 0; y < size / 8; ++y)
        for (int x = 0; x < size / 8; ++x)
            image.pixels.set(x, y, 0x00000000);
    return image;
}

// Writes the three-icon PE file as `name` into the folder; returns its path's bytes.
inline QByteArray writeThreeIcons(const QString& folder,
                                  const QString& name = QStringLiteral("three.exe"))
{
    std::vector<fixture::Group> groups;
    for (int k = 0; k < 3; ++k)
        groups.push_back({uint16_t(k + 1), {iconImage(k, 32), iconImage(k, 16)}});
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    fixture::writeFile(path.toStdString(), fixture::buildPe(groups).bytes);
    return path;
}

// A temporary folder holding the three-icon file, made the current directory while it lives (the
// browser starts there: a small folder keeps it quick).
struct Workspace {
    QTemporaryDir dir;
    QByteArray file;
    QString previousCurrent = QDir::currentPath();

    bool enter()
    {
        if (!dir.isValid())
            return false;
        file = writeThreeIcons(dir.path());
        return QDir::setCurrent(dir.path());
    }
    ~Workspace() { QDir::setCurrent(previousCurrent); }
};

// A temporary folder made the process's current directory while it lives (where the save
// dialogs start), the previous one restored after.
struct TemporaryCurrentDir : QTemporaryDir {
    QString previous = QDir::currentPath();
    bool entered() const { return isValid() && QDir::setCurrent(path()); }
    ~TemporaryCurrentDir() { QDir::setCurrent(previous); }
};

// The bitmap the program makes of icon k: its colour on white where it is transparent.
inline QImage expectedBitmap(int k, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour(k, size));
    for (int y = 0; y < size / 8; ++y)
        for (int x = 0; x < size / 8; ++x)
            image.setPixel(x, y, 0xFFFFFFFF);
    return image;
}

// Shows the form at a fixed place and waits until it is the active window. The file list's first
// reading at the showing loads its (empty) choice: a test loads its file after this.
inline bool showActive(TForm1& form)
{
    form.move(40, 40);
    form.resize(600, 420);
    form.show();
    QApplication::setActiveWindow(&form);
    return QTest::qWaitForWindowActive(&form);
}

// Shows the form active and loads the file into it (after the file list's first reading, which
// loads its empty choice), then selects the given items (-1: none) in the two views.
inline bool showLoaded(TForm1& form, const QByteArray& file, int selected1 = -1, int selected2 = -1)
{
    if (!showActive(form))
        return false;
    form.LoadIconsFromFile(file);
    if (selected1 >= 0)
        form.ListView1->selectItem(selected1);
    if (selected2 >= 0)
        form.ListView2->selectItem(selected2);
    return true;
}

// A form with `file` loaded, item `item` selected in the view named `name` and the focus there;
// the other view has another icon selected, so that only the focused one counts.
inline bool loadAndFocus(TForm1& form, const QByteArray& file, TListView*& view,
                         const QString& name, int item)
{
    if (!showActive(form))
        return false;
    form.LoadIconsFromFile(
        file); // after the file list's first reading, which loads its empty choice
    view = form.findChild<TListView*>(name);
    if (!view)
        return false;
    TListView* other = view == form.ListView1 ? form.ListView2 : form.ListView1;
    other->selectItem(item == 0 ? 1 : 0);
    view->selectItem(item);
    view->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([&] { return form.ActiveControl() == view; }, 2000);
}

// After a popup has closed: the offscreen platform does not always hand the keyboard back to
// the window (a desktop does), so the test does. True once the form has it.
inline bool keyboardBackTo(QWidget& form)
{
    QCoreApplication::processEvents(); // window-system events the popup left queued
    if (QGuiApplication::focusWindow() != form.windowHandle())
        form.activateWindow();
    return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == form.windowHandle(); },
                           2000);
}

// A key as the keyboard sends it: to the open popup, else to the focus widget (not through the
// platform's focus window, which can lag behind on the offscreen platform).
inline void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::activePopupWidget();
    if (target && target->focusWidget())
        target = target->focusWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QTest::keyClick(target, k, modifiers);
}

// Alt pressed and released alone, with the modifier state X11 reports: none before the press,
// Alt before the release.
inline void altTap()
{
    QWidget* target =
        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::simulateEvent(target, true, Qt::Key_Alt, Qt::NoModifier, QString(), false);
    QTest::simulateEvent(target, false, Qt::Key_Alt, Qt::AltModifier, QString(), false);
}

// Collects the error reports while it lives.
struct Reports {
    QStringList texts;
    Reports()
    {
        Application->setReportSinkForTesting(
            [this](const QString&, const QString& text) { texts << text; });
    }
    ~Reports() { Application->setReportSinkForTesting({}); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;
};

} // namespace harness

// The test's main(): Qt's application, then the program's application object, as the program
// starts them.
#define GLYPH_FORM_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QApplication qtApplication(argc, argv);                                                    \
        static char program[] = "glyphbrowser";                                                    \
        static char* programArgv[] = {program, nullptr};                                           \
        static int programArgc = 1;                                                                \
        TApplication application(programArgc, programArgv);                                        \
        application.Title = QStringLiteral("Glyphbrowser");                                        \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
