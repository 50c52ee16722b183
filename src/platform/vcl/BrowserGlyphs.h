#pragma once
// The small pictures of the directory list and the drive list.

#include "platform/system/MountTable.h"

#include <QIcon>
#include <QPointer>
#include <QStyle>

namespace glyph {

enum class FolderGlyph {
    Open,    // the root and each folder on the way to the current one
    Current, // the current folder
    Closed,  // a folder below the current one
};

QIcon folderGlyph(FolderGlyph glyph);
QIcon volumeGlyph(VolumeKind kind);

// The current folder's glyph, kept from one reading of a list to the next for as long as the
// style and the highlight colour it is drawn with stay the same. Unlike the other glyphs it is
// drawn anew when made, so each one made is a new pixmap, which Qt's item views cache under a
// new key each time.
class CurrentFolderGlyph {
public:
    QIcon icon();

private:
    QIcon icon_;
    QPointer<QStyle> style_;
    QRgb highlight_ = 0;
};

} // namespace glyph
