// Run as an unprivileged user by the directory-list test: starts the directory and file lists in
// the directory given first, opens the line of the directory given second with Enter, and prints
// what happened, one "key<TAB>value" line each (a line break in a value written as "\n").

#include "platform/system/PathBytes.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TFileListBox.h"
#include "tests/platform/vcl/BrowserState.h"

#include <QApplication>
#include <QKeyEvent>
#include <cstdio>

using namespace browsertest;

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s START TARGET\n", argv[0]);
        return 2;
    }
    const QByteArray start = argv[1], target = argv[2];
    TApplication application(argc, argv);
    QStringList reports;
    application.setReportSinkForTesting(
        [&](const QString&, const QString& text) { reports << text; });

    glyph::changeDirectory(start);
    TDirectoryListBox dirs;
    TFileListBox files;
    dirs.setFileList(&files);
    files.show();
    dirs.show();
    int changes = 0;
    QObject::connect(&files, &TFileListBox::OnChange, [&] { ++changes; });

    int row = 0;
    while (row < dirs.count() && dirs.lineDirectory(row) != target)
        ++row;
    if (row == dirs.count()) {
        std::fprintf(stderr, "no line for %s\n", target.constData());
        return 2;
    }
    dirs.setCurrentRow(row);
    const BrowserState before = stateOf(dirs, files);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dirs, &enter);
    const BrowserState after = stateOf(dirs, files);

    // One line per key: a line break inside a report is written as "\n".
    std::printf("report\t%s\n",
                reports.join(u'|').replace(u'\n', QStringLiteral("\\n")).toUtf8().constData());
    std::printf("unchanged\t%d\n", int(before == after));
    std::printf("directory\t%s\n", after.directory.constData());
    std::printf("filelist\t%s\n", after.fileListDirectory.constData());
    std::printf("cwd\t%s\n", after.currentDirectory.constData());
    std::printf("onchange\t%d\n", changes);
    return 0;
}
