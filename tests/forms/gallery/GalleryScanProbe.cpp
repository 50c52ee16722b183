// Run as an unprivileged user by the gallery test: scans the folder given (every file, its
// subfolders too) as the gallery does and prints the counts: found, read, icons, skipped.

#include "platform/shell/FolderIconScan.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication qt(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    glyph::FolderIconScan::Options options;
    options.folder = argv[1];
    glyph::FolderIconScan scan(options);
    QObject::connect(&scan, &glyph::FolderIconScan::arrived, [&] { scan.take(); });
    QObject::connect(&scan, &glyph::FolderIconScan::finished, &qt, &QCoreApplication::quit);
    qt.exec();
    const glyph::FolderIconScan::Counts counts = scan.counts();
    std::printf("%zu %zu %zu %zu\n", counts.found, counts.read, counts.icons, counts.skipped);
    return 0;
}
