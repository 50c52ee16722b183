#pragma once
// The text shown for a file name kept as the file system's bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace glyph {

// Valid UTF-8 shows as such; anything else is read as Shift-JIS (code page 932), where the bytes
// of unpacked Japanese archives usually come from; bytes that fit neither show as UTF-8 with
// U+FFFD in place of each bad sequence.
QString fileNameText(QByteArrayView bytes);

// A name's bytes beside the text shown for it.
struct FileNameEntry {
    QByteArray name;
    QString text;
};

// Alphabetical order of the shown texts without regard to case (by code point, not by locale);
// equal texts by their bytes.
void sortByText(std::vector<FileNameEntry>& entries);

} // namespace glyph
