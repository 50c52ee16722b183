#pragma once
// Everything a failed directory change must leave as it was: the directory list's lines and
// highlight, its directory, the file list's directory and the process's current directory.

#include "platform/system/PathBytes.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TFileListBox.h"

#include <QStringList>

namespace browsertest {

struct BrowserState {
    QStringList lines;
    int highlighted = -1;
    QByteArray directory, fileListDirectory, currentDirectory;
    bool operator==(const BrowserState&) const = default;
};

inline BrowserState stateOf(const TDirectoryListBox& dirs, const TFileListBox& files)
{
    BrowserState state{
        {}, dirs.currentRow(), dirs.Directory(), files.Directory(), glyph::currentDirectory()};
    for (int row = 0; row < dirs.count(); ++row)
        state.lines << dirs.item(row)->text();
    return state;
}

} // namespace browsertest
