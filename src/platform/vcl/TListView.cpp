#include "platform/vcl/TListView.h"

#include "platform/system/Exceptions.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/PixmapItemDelegate.h"
#include "platform/vcl/TImageList.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPalette>
#include <QWindow>

#include <utility>

// --- items ----------------------------------------------------------------------------------

int TListItem::ImageIndex() const
{
    return items_->itemRow(index_).imageIndex;
}

void TListItem::setImageIndex(int imageIndex)
{
    items_->itemRow(index_).imageIndex = imageIndex;
    items_->rowChanged(index_);
}

QString TListItem::Caption() const
{
    return items_->itemRow(index_).caption;
}

void TListItem::setCaption(const QString& caption)
{
    items_->itemRow(index_).caption = caption;
    items_->rowChanged(index_);
}

TListItems::Row& TListItems::itemRow(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    return rows_[size_t(index)];
}

void TListItems::Clear()
{
    beginResetModel();
    rows_.clear();
    newFrom_ = -1;
    endResetModel();
}

TListItem TListItems::Add()
{
    const int row = Count();
    if (newFrom_ < 0) {
        newFrom_ = row;
        QMetaObject::invokeMethod(
            this, [this] { newFrom_ = -1; }, Qt::QueuedConnection);
    }
    beginInsertRows({}, row, row);
    rows_.push_back({});
    endInsertRows();
    return TListItem(this, row);
}

void TListItems::setImages(TImageList* images)
{
    images_ = images;
    if (!rows_.empty())
        emit dataChanged(index(0), index(Count() - 1), {Qt::DecorationRole});
}

int TListItems::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant TListItems::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    const Row& row = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.caption;
    case Qt::DecorationRole:
        if (images_ && row.imageIndex >= 0 && row.imageIndex < images_->Count())
            return images_->pixmap(row.imageIndex, ratio_);
        return {};
    default:
        return {};
    }
}

bool TListItems::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !editable_)
        return false;
    rows_[size_t(index.row())].caption = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TListItems::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    if (editable_)
        f |= Qt::ItemIsEditable;
    return f;
}

void TListItems::rowChanged(int row)
{
    if (newFrom_ >= 0 && row >= newFrom_)
        return;
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

// --- view -----------------------------------------------------------------------------------

TListView::TListView(QWidget* parent) : QListView(parent), items_(new TListItems(this))
{
    setModel(items_);
    setItemDelegate(new glyph::PixmapItemDelegate(this));
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust); // re-flow on resize
    setMovement(QListView::Static);   // items cannot be dragged around
    setWordWrap(true);
    setWrapping(true);
    setFlow(QListView::LeftToRight);
    // A drag takes the selected item out (startDrag); nothing is dropped onto a view.
    setDragEnabled(true);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setLayoutMode(QListView::Batched); // thousands of items lay out in one go
    setBatchSize(4096);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideNone);
    // The selection stays highlighted while the view does not have the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    setReadOnly(false);
    updateGrid();
    // An explicit "no current item" after each reset (a load): otherwise the view makes the first
    // item current when it gains the focus, and the first arrow key would select the second.
    setCurrentIndex(QModelIndex());
    connect(items_, &QAbstractItemModel::modelReset, this,
            [this] { setCurrentIndex(QModelIndex()); });
}

void TListView::setLargeImages(TImageList* images)
{
    images_ = images;
    items_->setImages(images);
    updateGrid();
}

void TListView::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    items_->setEditable(!readOnly);
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::SelectedClicked);
}

void TListView::updateGrid()
{
    const int side = images_ ? images_->Width() : 32;
    setIconSize(QSize(side, images_ ? images_->Height() : 32));
    // Room for the icon and a caption of a few digits beneath it, as the desktop spaces icons.
    setGridSize(QSize(side + 40, side + 2 * fontMetrics().height() + 10));
    setSpacing(2);
}

qreal TListView::pixelRatio() const
{
    return testRatio_ > 0 ? testRatio_ : viewport()->devicePixelRatioF();
}

void TListView::setPixelRatioForTesting(qreal ratio)
{
    testRatio_ = ratio;
    viewport()->update();
}

void TListView::paintEvent(QPaintEvent* event)
{
    // The delegate reads each item's pixmap as it paints: the ratio set here picks the images.
    items_->setPixelRatio(pixelRatio());
    QListView::paintEvent(event);
}

void TListView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    // Moving to a screen of another ratio repaints the window in Qt; this asks for the views'
    // repaint in any case, once per top-level window the view is shown in.
    QWindow* const window = this->window()->windowHandle();
    if (window && window != screenWatched_) {
        if (screenWatched_)
            disconnect(screenWatched_, nullptr, this, nullptr);
        screenWatched_ = window;
        connect(window, &QWindow::screenChanged, this, [this] { viewport()->update(); });
    }
}

std::optional<TListItem> TListView::Selected() const
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    int first = -1;
    for (const QModelIndex& i : rows)
        if (first < 0 || i.row() < first)
            first = i.row();
    if (first < 0)
        return std::nullopt;
    return TListItem(items_, first);
}

void TListView::selectItem(int index)
{
    const QModelIndex i = items_->index(index);
    setCurrentIndex(i);
    selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
}

bool TListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QListView::edit(index, trigger, event))
        return false;
    // In front of the delegate's own filter, which closes the editor on any loss of focus.
    if (QWidget* editor = indexWidget(index))
        editor->installEventFilter(this);
    return true;
}

bool TListView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched->isWidgetType()
        && viewport()->isAncestorOf(static_cast<QWidget*>(watched))) {
        // The focus going to the menu bar or a menu leaves the edit open: the editor alone
        // hears of it, the delegate does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MenuBarFocusReason || reason == Qt::PopupFocusReason) {
            static_cast<QObject*>(watched)->event(event);
            return true;
        }
    }
    return QListView::eventFilter(watched, event);
}

QWidget* TListView::captionEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    return focus && viewport()->isAncestorOf(focus) ? focus : nullptr;
}

void TListView::startDrag(Qt::DropActions)
{
    // Instead of Qt's item drag, which would remove the items from the model after a drop that
    // the target took as a move. Only the left button drags: the right one's release opens the
    // context menu, however far the pointer moved.
    // The press is spent on the drag: the pointer's further moves until its release select
    // nothing (the view would take them for a drag over other items).
    dragStarted_ = true;
    if (!(QApplication::mouseButtons() & Qt::LeftButton))
        return;
    glyph::guarded([&] { emit OnStartDrag(this); });
}

void TListView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragStarted_ && event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void TListView::mousePressEvent(QMouseEvent* event)
{
    dragStarted_ = false;
    // A right-button press focuses the view and selects the item under the pointer, as a left
    // press does; a press on empty space leaves the selection to the view's own handling.
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        const QModelIndex hit = indexAt(event->position().toPoint());
        if (hit.isValid()) {
            setCurrentIndex(hit);
            selectionModel()->select(hit, QItemSelectionModel::ClearAndSelect);
        }
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void TListView::mouseReleaseEvent(QMouseEvent* event)
{
    // After a drag the release is not a click: the view's own handling would select (or clear)
    // by where the pointer is now.
    if (std::exchange(dragStarted_, false))
        event->accept();
    else
        QListView::mouseReleaseEvent(event);
    TMouseButton button;
    switch (event->button()) {
    case Qt::LeftButton:
        button = mbLeft;
        break;
    case Qt::RightButton:
        button = mbRight;
        break;
    case Qt::MiddleButton:
        button = mbMiddle;
        break;
    default:
        return;
    }
    const QPoint at = event->position().toPoint();
    glyph::guarded([&] { emit OnMouseUp(this, button, event->modifiers(), at.x(), at.y()); });
}
