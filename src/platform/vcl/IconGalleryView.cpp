/*
 * Lays the model's sections out from top to bottom, draws the exposed part and turns mouse and key
 * input into a current icon. relayout() derives columns_, tops_ and the scroll range; painting,
 * hit testing and cell rectangles read them, so a change of model, icon size or width has to pass
 * through it first. Insertions, size changes and resizes run between keepPlace() and
 * restorePlace(), which remember a section and an offset into it. Each paint tells the model the
 * pixel size, then draws between beginPaint() and endPaint(); images arriving later cause another
 * paint.
 */
#include "platform/vcl/IconGalleryView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <algorithm>

namespace glyph {

namespace {

constexpr int kMargin = 6;  // around the grid
constexpr int kPadding = 8; // around an icon in its cell

} // namespace

IconGalleryView::IconGalleryView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // tops_ must hold at least one entry: sectionAt() steps back from its end, even before the
    // first relayout().
    tops_.push_back(0);
}

void IconGalleryView::setModel(IconGalleryModel* model)
{
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    // Both point into the previous model's sections and mean nothing in the new one.
    current_ = {};
    anchor_ = nullptr;
    if (model_) {
        connect(model_, &IconGalleryModel::cleared, this, [this] {
            // The sections are already destroyed when this signal arrives, so the pointers are
            // dropped before anything can follow them.
            current_ = {};
            anchor_ = nullptr;
            verticalScrollBar()->setValue(0);
            relayout();
            emit currentChanged();
        });
        connect(model_, &IconGalleryModel::aboutToInsert, this, &IconGalleryView::keepPlace);
        connect(model_, &IconGalleryModel::inserted, this, &IconGalleryView::restorePlace);
        connect(model_, &IconGalleryModel::imagesChanged, viewport(),
                qOverload<>(&QWidget::update));
    }
    relayout();
}

void IconGalleryView::setIconSize(int size)
{
    if (size == iconSize_)
        return;
    // Has to run before the size changes, while tops_ and the scroll position still belong
    // together.
    keepPlace();
    iconSize_ = size;
    restorePlace();
    // The new grid may have moved the current icon off screen; setting it again scrolls it back,
    // and emits currentChanged() as well.
    if (current_.valid())
        setCurrent(current_);
}

qreal IconGalleryView::pixelRatio() const
{
    if (testRatio_ > 0)
        return testRatio_;
    return devicePixelRatioF();
}

void IconGalleryView::setPixelRatioForTesting(qreal ratio)
{
    testRatio_ = ratio;
    viewport()->update();
}

int IconGalleryView::cellWidth() const
{
    // At least wide enough for a five-digit number under the icon. A 32 pixel icon needs 32 + 2 *
    // 8 = 48.
    return std::max(iconSize_ + 2 * kPadding,
                    fontMetrics().horizontalAdvance(QStringLiteral("00000")));
}

int IconGalleryView::cellHeight() const
{
    // The number is drawn right under the icon, so the second padding ends up below the number.
    return iconSize_ + 2 * kPadding + fontMetrics().height();
}

int IconGalleryView::headerHeight() const
{
    return fontMetrics().height() + 2 * kPadding;
}

int IconGalleryView::rowsOf(const IconGalleryModel::Section& section) const
{
    // Rounds up: 10 icons in 4 columns give (10 + 3) / 4 = 3 rows. A section without icons gets 0
    // rows and is just its header.
    return int((section.icons.size() + size_t(columns_) - 1) / size_t(columns_));
}

void IconGalleryView::relayout()
{
    // A very narrow viewport still gets one column, which keeps the divisions by columns_ valid.
    // With a width of 500 and cells of 48, (500 - 12) / 48 gives 10 columns.
    columns_ = std::max(1, (viewport()->width() - 2 * kMargin) / cellWidth());
    const size_t count = model_ ? model_->sectionCount() : 0;
    tops_.assign(count + 1, 0);
    int y = kMargin;
    for (size_t s = 0; s < count; ++s) {
        tops_[s] = y;
        // With a font height of 14 and 32 pixel icons, a header takes 30 and a cell 62, so 10
        // icons in 4 columns take 30 + 3 * 62 = 216 and the tops run 6, 222.
        y += headerHeight() + rowsOf(model_->section(s)) * cellHeight();
    }
    tops_[count] = y + kMargin;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, tops_[count] - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(cellHeight() / 2);
    viewport()->update();
}

// Finds the first top beyond y and steps back one. With tops 6 and 222 and an end of 400, y = 100
// gives section 0 and y = 222 gives section 1. A y above the first top gives 0, as does an empty
// gallery, so callers must check that a section exists; a y past the end gives the last section.
size_t IconGalleryView::sectionAt(int y) const
{
    // tops_ holds one more entry than there are sections: the content's end.
    const auto after = std::upper_bound(tops_.begin(), tops_.end() - 1, y);
    return after == tops_.begin() ? 0 : size_t(after - tops_.begin()) - 1;
}

void IconGalleryView::keepPlace()
{
    anchor_ = nullptr;
    const int y = verticalScrollBar()->value();
    if (!model_ || model_->sectionCount() == 0 || y == 0)
        return; // at the top, the view stays at the top
    const size_t s = sectionAt(y);
    // A pointer is kept rather than an index, because files inserted above shift the index but not
    // the section's address.
    anchor_ = &model_->section(s);
    anchorOffset_ = y - tops_[s];
}

void IconGalleryView::restorePlace()
{
    // The layout comes first: tops_ must show the new positions, and the scroll range must have
    // grown before setValue() is held to it.
    relayout();
    if (!anchor_)
        return;
    const size_t s = model_->indexOf(anchor_);
    anchor_ = nullptr;
    if (s != IconGalleryModel::npos)
        verticalScrollBar()->setValue(tops_[s] + anchorOffset_);
}

// The rectangle may lie outside the viewport, with a negative top for a cell scrolled away;
// setCurrent() relies on that to know how far to scroll. It is empty for a position the model does
// not have.
QRect IconGalleryView::cellRect(Position position) const
{
    if (!model_ || !position.valid())
        return {};
    const size_t s = model_->indexOf(position.section);
    if (s == IconGalleryModel::npos || position.icon >= position.section->icons.size())
        return {};
    // Icons fill rows from left to right: in 4 columns, icon 9 sits in row 2, column 1, both
    // counted from 0.
    const int row = int(position.icon / size_t(columns_));
    const int column = int(position.icon % size_t(columns_));
    const int top = tops_[s] + headerHeight() + row * cellHeight() - verticalScrollBar()->value();
    return QRect(kMargin + column * cellWidth(), top, cellWidth(), cellHeight());
}

IconGalleryView::Position IconGalleryView::iconAt(QPoint point) const
{
    if (!model_ || model_->sectionCount() == 0)
        return {};
    const int y = point.y() + verticalScrollBar()->value();
    // tops_.back() includes the bottom margin, which belongs to no file.
    if (y < tops_.front() || y >= tops_.back() - kMargin)
        return {};
    const size_t s = sectionAt(y);
    IconGalleryModel::Section& section = model_->section(s);
    const int inGrid = y - tops_[s] - headerHeight();
    const int x = point.x() - kMargin;
    // A negative inGrid is a point on the header. Without the check on the right edge, a point
    // past the last column would count as an icon of the next row.
    if (inGrid < 0 || x < 0 || x >= columns_ * cellWidth())
        return {};
    const size_t icon = size_t(inGrid / cellHeight()) * size_t(columns_) + size_t(x / cellWidth());
    // The empty cells after the last icon of an unfilled row.
    if (icon >= section.icons.size())
        return {};
    return {&section, icon};
}

// An invalid position clears the current icon without scrolling. The signal goes out even when the
// position is the same as before.
void IconGalleryView::setCurrent(Position position)
{
    current_ = position;
    const QRect cell = cellRect(position);
    if (cell.isValid()) {
        // Into view, with the file's path when the icon is on its first row.
        QScrollBar* bar = verticalScrollBar();
        const int row = int(position.icon / size_t(columns_));
        const int top = cell.top() - (row == 0 ? headerHeight() : 0);
        // Cell coordinates are relative to the viewport, so the overshoot is added to the scroll
        // value: a top of -40 at value 300 scrolls to 260. Below, bottom() is the last pixel
        // inside the cell, hence the extra 1.
        if (top < 0)
            bar->setValue(bar->value() + top);
        else if (cell.bottom() >= viewport()->height())
            bar->setValue(bar->value() + cell.bottom() - viewport()->height() + 1 + kMargin);
    }
    viewport()->update();
    emit currentChanged();
}

void IconGalleryView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // tops_ still describes the old width here, so the section at the top is found before
    // restorePlace() computes the new columns.
    keepPlace();
    restorePlace();
}

void IconGalleryView::paintEvent(QPaintEvent* event)
{
    if (!model_)
        return;
    const qreal ratio = pixelRatio();
    // Must precede beginPaint(): a changed size drops the images held, and this paint then notes
    // its icons as missing at the new size. An icon size of 32 at a ratio of 1.5 asks for 48
    // pixels.
    model_->setPixels(std::max(1, qRound(iconSize_ * ratio)));
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int scroll = verticalScrollBar()->value();
    const QRect area = event->rect();
    const int from = area.top() + scroll, to = area.bottom() + scroll;
    const int width = viewport()->width();
    const QFontMetrics metrics = fontMetrics();

    model_->beginPaint();
    // Starts at the section holding the first exposed line and stops at the first one that begins
    // below the area.
    for (size_t s = sectionAt(from); s < model_->sectionCount() && tops_[s] <= to; ++s) {
        IconGalleryModel::Section& section = model_->section(s);
        const int top = tops_[s] - scroll;
        const QRect header(kMargin, top, width - 2 * kMargin, headerHeight());
        if (header.intersects(area)) {
            painter.fillRect(header.adjusted(0, 2, 0, -2), palette().alternateBase());
            painter.setPen(palette().color(QPalette::Text));
            const QRect text = header.adjusted(kPadding / 2, 0, -kPadding / 2, 0);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(section.text, Qt::ElideMiddle, text.width()));
        }
        const int gridTop = top + headerHeight();
        // With the grid at -100 and cells 62 high, an area starting at 0 begins with row 100 / 62
        // = 1. When the area starts above the grid the quotient is not positive, and row 0 is the
        // first.
        const int firstRow = std::max(0, (area.top() - gridTop) / cellHeight());
        const int lastRow = std::min(rowsOf(section) - 1, (area.bottom() - gridTop) / cellHeight());
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = 0; column < columns_; ++column) {
                const size_t k = size_t(row) * size_t(columns_) + size_t(column);
                if (k >= section.icons.size())
                    break;
                const QRect cell(kMargin + column * cellWidth(), gridTop + row * cellHeight(),
                                 cellWidth(), cellHeight());
                const bool isCurrent = current_.section == &section && current_.icon == k;
                QStyleOptionViewItem option;
                option.initFrom(this);
                option.rect = cell.adjusted(1, 1, -1, -1);
                option.state = QStyle::State_Enabled;
                if (isCurrent) {
                    option.state |= QStyle::State_Selected;
                    if (hasFocus())
                        option.state |= QStyle::State_HasFocus;
                    style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &painter, this);
                }
                bool blank = false;
                // Asking counts as drawing: the model marks a held image as just used, or notes a
                // missing one for endPaint(). So this is called just for the cells being painted.
                const QImage image = model_->image(section, k, blank);
                const QRect place(cell.left() + (cell.width() - iconSize_) / 2,
                                  cell.top() + kPadding, iconSize_, iconSize_);
                // Without an image the place stays empty but the number is still drawn, so the
                // grid does not shift when the image arrives.
                if (!image.isNull())
                    painter.drawImage(place, image);
                painter.setPen(palette().color(isCurrent && hasFocus() ? QPalette::HighlightedText
                                                                       : QPalette::Text));
                painter.drawText(QRect(cell.left(), place.bottom() + 1, cell.width(),
                                       cell.bottom() - place.bottom()),
                                 Qt::AlignHCenter | Qt::AlignTop, QString::number(k + 1));
                if (isCurrent && hasFocus()) {
                    QStyleOptionFocusRect focus;
                    focus.initFrom(this);
                    focus.rect = option.rect;
                    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
                }
            }
        }
    }
    // Painting is finished before endPaint() hands requests to the renderer, which is code outside
    // this class. A return between beginPaint() and endPaint() would leave this paint's missing
    // icons unrequested.
    painter.end();
    model_->endPaint();
}

void IconGalleryView::mousePressEvent(QMouseEvent* event)
{
    // The right button selects too, so a context menu opens for the icon under the pointer. A
    // press on an empty place keeps the current icon.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        const Position at = iconAt(event->position().toPoint());
        if (at.valid())
            setCurrent(at);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void IconGalleryView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const Position at = iconAt(event->position().toPoint());
        if (at.valid()) {
            // activateCurrent() works on current_, so the icon has to be made current first.
            setCurrent(at);
            activateCurrent();
            return;
        }
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void IconGalleryView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        const Position at = iconAt(viewport()->mapFromGlobal(event->globalPos()));
        if (!at.valid())
            return;
        setCurrent(at);
        emit contextMenuRequested(event->globalPos());
        return;
    }
    // Asked for from the keyboard, the menu belongs to the current icon and opens at the centre of
    // its cell; with no current icon nothing happens.
    const QRect cell = cellRect(current_);
    if (cell.isValid())
        emit contextMenuRequested(viewport()->mapToGlobal(cell.center()));
}

void IconGalleryView::activateCurrent()
{
    if (current_.valid())
        emit activated(current_.section->path, int(current_.icon));
}

void IconGalleryView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!current_.valid()) {
            event->ignore(); // the window's default button, if any
            return;
        }
        activateCurrent();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        move(event->key());
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void IconGalleryView::move(int key)
{
    if (!model_ || model_->sectionCount() == 0)
        return;
    Position next = current_;
    // With no current icon yet, a move starts at the first (End goes to the last).
    if (!next.valid() && key != Qt::Key_End) {
        // The first key press selects the first icon without stepping past it.
        next = {&model_->section(0), 0};
    } else if (!next.valid()) {
        // End ignores the icon it starts from, but stepped() needs a section the model knows.
        next = stepped({&model_->section(0), 0}, key);
    } else if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        // A page is the number of whole cells that fit, not counting headers: 600 / 62 gives 9
        // rows. Going row by row lets the move cross from file to file.
        const int rows = std::max(1, viewport()->height() / cellHeight());
        for (int i = 0; i < rows; ++i)
            next = stepped(next, key == Qt::Key_PageUp ? Qt::Key_Up : Qt::Key_Down);
    } else {
        next = stepped(next, key);
    }
    setCurrent(next);
}

// Needs at least one section, which move() checks, and at least one icon in each section it
// enters, since size() - 1 would wrap around for none. At either end of the gallery the position
// comes back unchanged.
IconGalleryView::Position IconGalleryView::stepped(Position from, int key) const
{
    const size_t last = model_->sectionCount() - 1;
    size_t s = model_->indexOf(from.section);
    if (s == IconGalleryModel::npos)
        return {&model_->section(0), 0};
    const size_t columns = size_t(columns_);
    const size_t count = from.section->icons.size();
    const size_t column = from.icon % columns;
    switch (key) {
    case Qt::Key_Home:
        return {&model_->section(0), 0};
    case Qt::Key_End:
        return {&model_->section(last), model_->section(last).icons.size() - 1};
    case Qt::Key_Right:
        if (from.icon + 1 < count)
            return {from.section, from.icon + 1};
        return s < last ? Position{&model_->section(s + 1), 0} : from;
    case Qt::Key_Left:
        if (from.icon > 0)
            return {from.section, from.icon - 1};
        return s > 0 ? Position{&model_->section(s - 1), model_->section(s - 1).icons.size() - 1}
                     : from;
    // With 10 icons in 4 columns, icon 7 has a row below it (2 * 4 < 10) and goes to min(11, 9) =
    // 9. Icon 9 is on the last row (3 * 4 is not below 10) and goes to column 1 of the next file.
    case Qt::Key_Down:
        // The same column one row down, in this file or the next; the row's last icon where the
        // row is shorter.
        if ((from.icon / columns + 1) * columns < count)
            return {from.section, std::min(from.icon + columns, count - 1)};
        return s < last ? Position{&model_->section(s + 1),
                                   std::min(column, model_->section(s + 1).icons.size() - 1)}
                        : from;
    case Qt::Key_Up:
        if (from.icon >= columns)
            return {from.section, from.icon - columns};
        if (s == 0)
            return from;
        {
            // Enters the file above on its last row. With 10 icons in 4 columns that row starts at
            // 9 / 4 * 4 = 8, so column 3 lands on min(11, 9) = 9.
            const size_t above = model_->section(s - 1).icons.size();
            const size_t lastRowStart = (above - 1) / columns * columns;
            return {&model_->section(s - 1), std::min(lastRowStart + column, above - 1)};
        }
    default:
        return from;
    }
}

} // namespace glyph
