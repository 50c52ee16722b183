#pragma once
// The small pictures of the directory list and the drive list.

#include "platform/system/MountTable.h"

#include <QIcon>

namespace glyph {

enum class FolderGlyph {
    Open,    // the root and each folder on the way to the current one
    Current, // the current folder
    Closed,  // a folder below the current one
};

QIcon folderGlyph(FolderGlyph glyph);
QIcon volumeGlyph(VolumeKind kind);

} // namespace glyph
