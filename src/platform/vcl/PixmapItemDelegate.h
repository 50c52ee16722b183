#pragma once
// The item delegate of the catalogue views: items draw and measure as Qt's styled delegate draws
// them, except that an item's pixmap is drawn straight from that pixmap. Qt's delegate wraps the
// pixmap in an icon whose engine keeps what it draws in the application-wide pixmap cache under a
// string made from the pixmap's identity; every load brings new pixmaps, and the cache keeps the
// string of each one for the rest of the run. The image lists already cache the pixmaps.

#include <QStyledItemDelegate>

namespace glyph {

class PixmapItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace glyph
