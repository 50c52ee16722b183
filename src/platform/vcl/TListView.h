#pragma once
// The catalogue view: an icon-mode list view whose items carry a caption and the number of the
// image they show from the view's image list (LargeImages). Items re-flow in a grid when the view
// is resized, cannot be moved, and wrap their captions under the icons. Dragging an item out of
// the view raises OnStartDrag, whose handler makes the drag; the view itself never removes or
// moves an item for a drag, and takes no drops. The class is named exactly TListView: the
// program asks for a control's run-time class name.

#include "platform/vcl/TImageList.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <optional>
#include <vector>

class TImageList;
class TListItems;
class QWindow;

enum TMouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// A handle to one item of a view; it stays valid while the item exists. Reading or writing
// through a handle whose item does not exist (an index out of range, or an item deleted since)
// raises EListError and changes nothing.
class TListItem {
public:
    TListItem(TListItems* items, int index) : items_(items), index_(index) {}
    int Index() const { return index_; }
    int ImageIndex() const;
    void setImageIndex(int imageIndex);
    QString Caption() const;
    void setCaption(const QString& caption);

private:
    TListItems* items_;
    int index_;
};

class TListItems : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TListItems(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void Clear();
    TListItem Add();
    int Count() const { return int(rows_.size()); }
    TListItem Item(int index) { return TListItem(this, index); }

    void setImages(TImageList* images);
    void setEditable(bool editable) { editable_ = editable; }
    // The device pixel ratio the images are drawn at (see TImageList::Pixmap).
    void setPixelRatio(qreal ratio) { ratio_ = ratio; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    friend class TListItem;
    struct Row {
        int imageIndex = -1;
        QString caption;
    };
    // Rows appended since the event loop's last turn are new to the views, which lay them out and
    // read them in full at that turn; changes to them are not announced one by one (an icon-mode
    // view recomputes its style options for every announcement).
    void rowChanged(int row);
    // Row `index` of a handle; raises EListError when there is none.
    Row& itemRow(int index);
    std::vector<Row> rows_;
    int newFrom_ = -1; // first row appended since the last turn; -1: none
    QPointer<TImageList> images_;
    bool editable_ = true;
    qreal ratio_ = 1;
};

class TListView : public QListView {
    Q_OBJECT
public:
    explicit TListView(QWidget* parent = nullptr);

    TListItems* Items() const { return items_; }

    TImageList* LargeImages() const { return images_; }
    void setLargeImages(TImageList* images);

    // ReadOnly refuses in-place editing of captions; otherwise a second click on the selected
    // item opens its caption editor. Using the menus (menu bar or a popup menu) does not end an
    // edit: the editor gets the keyboard back when the menus close.
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // The selected item, if any (single selection).
    std::optional<TListItem> Selected() const;
    void selectItem(int index);

    // The caption editor, while one is open.
    QWidget* captionEditor() const;
    using QListView::edit;

    // The device pixel ratio the icons are drawn for: the screen's, read at every paint (a move
    // to another screen or a change of its ratio repaints the window), unless a test fixes one
    // (0 follows the screen again).
    qreal pixelRatio() const;
    void setPixelRatioForTesting(qreal ratio);

signals:
    // Raised after the view has handled a mouse button's release, at the pointer's position in
    // the view's client coordinates.
    void OnMouseUp(QObject* Sender, TMouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // Raised when the user drags the selected item out of the view (pressed the left button on
    // it and moved beyond the platform's drag distance).
    void OnStartDrag(QObject* Sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void updateGrid();
    qreal testRatio_ = 0;
    QPointer<QWindow> screenWatched_;
    TListItems* items_;
    QPointer<TImageList> images_;
    bool readOnly_ = false;
    bool dragStarted_ = false; // by the button held now
};
