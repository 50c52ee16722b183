#pragma once
// The folder gallery's view: each file's path on a line of its own, its icons in a grid below it,
// numbered from 1 as the main window numbers them, file after file. Only what is on screen is
// drawn, each icon from its image rendered for the pixels its place covers (its size times the
// screen's ratio), so that icons stay crisp at any screen scale. One icon is current: the arrow
// keys move it across files, Enter or a double click activates it, and the context menu is asked
// for on it. New files found while the user looks keep the lines on screen where they are.

#include "platform/vcl/IconGalleryModel.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <vector>

namespace glyph {

class IconGalleryView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit IconGalleryView(QWidget* parent = nullptr);

    IconGalleryModel* model() const { return model_; }
    void setModel(IconGalleryModel* model);

    // The icons' size in device-independent pixels (32 or 48).
    int iconSize() const { return iconSize_; }
    void setIconSize(int size);
    // The screen's device pixel ratio, read at every paint, unless a test fixes one (0: the
    // screen's again). The model is told the size in device pixels before each paint.
    qreal pixelRatio() const;
    void setPixelRatioForTesting(qreal ratio);

    // An icon of the gallery: its file's section and its index in the file (from 0).
    struct Position {
        IconGalleryModel::Section* section = nullptr;
        size_t icon = 0;
        bool valid() const { return section != nullptr; }
        bool operator==(const Position&) const = default;
    };
    Position current() const { return current_; }
    // Makes `position` current and scrolls it into view.
    void setCurrent(Position position);
    // Where an icon's cell is, in the viewport's coordinates; the icon at a point (invalid where
    // there is none).
    QRect cellRect(Position position) const;
    Position iconAt(QPoint viewportPoint) const;

signals:
    // Enter, or a double click on an icon.
    void activated(const QByteArray& path, int icon);
    // The context menu's place, for the current icon.
    void contextMenuRequested(const QPoint& globalPosition);
    void currentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The grid's measures, in device-independent pixels.
    int cellWidth() const;
    int cellHeight() const;
    int headerHeight() const;
    int rowsOf(const IconGalleryModel::Section& section) const;
    // Computes each section's top from the model and the width, and the scroll range.
    void relayout();
    size_t sectionAt(int y) const; // the section whose band holds content y
    void keepPlace();
    void restorePlace();
    void move(int key);
    void activateCurrent();
    Position stepped(Position from, int key) const;

    QPointer<IconGalleryModel> model_;
    int iconSize_ = 32;
    qreal testRatio_ = 0;
    int columns_ = 1;
    std::vector<int> tops_; // each section's top, then the content's height
    Position current_;
    // The first section on screen and how far into it the view was, while files are inserted.
    const IconGalleryModel::Section* anchor_ = nullptr;
    int anchorOffset_ = 0;
};

} // namespace glyph
