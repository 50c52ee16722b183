/*
 * Supplies the icons for folders and volumes from the application's current style. The current
 * folder's icon alone is painted here, so CurrentFolderGlyph keeps the last one and paints again
 * only when the style or the highlight colour has changed.
 */
#include "platform/vcl/BrowserGlyphs.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace glyph {

namespace {

QIcon standardIcon(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

// The open folder with a filled marker in its lower right corner, in the palette's highlight
// colour, so that the current folder stands out from the folders above it.
QIcon currentFolderIcon()
{
    constexpr int Size = 16;
    QPixmap pixmap = standardIcon(QStyle::SP_DirOpenIcon).pixmap(Size, Size);
    // The painter needs a real pixmap to draw on, so without a picture from the style the marker
    // stands alone on a transparent ground.
    if (pixmap.isNull()) {
        pixmap = QPixmap(Size, Size);
        pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QApplication::palette().color(QPalette::Highlight));
    // The circle runs from 8.5 to 15.5 and its one-pixel outline from 8 to 16, so it just fits the
    // 16-pixel square.
    painter.drawEllipse(QRectF(Size - 7.5, Size - 7.5, 7, 7));
    return QIcon(pixmap);
}

} // namespace

QIcon folderGlyph(FolderGlyph glyph)
{
    switch (glyph) {
    case FolderGlyph::Open:
        return standardIcon(QStyle::SP_DirOpenIcon);
    case FolderGlyph::Current:
        return currentFolderIcon();
    case FolderGlyph::Closed:
        break;
    }
    return standardIcon(QStyle::SP_DirClosedIcon);
}

QIcon CurrentFolderGlyph::icon()
{
    QStyle* const style = QApplication::style();
    const QRgb highlight = QApplication::palette().color(QPalette::Highlight).rgba();
    // style_ turns null when its style is destroyed, so a new style at the same address still
    // counts as a change.
    if (icon_.isNull() || style_ != style || highlight_ != highlight) {
        icon_ = currentFolderIcon();
        style_ = style;
        highlight_ = highlight;
    }
    return icon_;
}

QIcon volumeGlyph(VolumeKind kind)
{
    switch (kind) {
    case VolumeKind::Removable:
        return standardIcon(QStyle::SP_DriveFDIcon);
    case VolumeKind::Network:
        return standardIcon(QStyle::SP_DriveNetIcon);
    case VolumeKind::Optical:
        return standardIcon(QStyle::SP_DriveCDIcon);
    case VolumeKind::Fixed:
        break;
    }
    return standardIcon(QStyle::SP_DriveHDIcon);
}

} // namespace glyph
