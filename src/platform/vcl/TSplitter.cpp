/*
 * Turns a mouse drag on the bar into a new fixed size for a neighbouring control. A press records
 * the pointer position and the control's current extent, moves turn the pointer's distance from
 * there into a bounded extent that places the hatched line, and the release applies it. The two
 * controls are not stored but looked up in the parent's box layout at each use, so they follow
 * changes to that layout.
 */
#include "platform/vcl/TSplitter.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The hatched line drawn over the parent while the bar is dragged.
class SplitterLine : public QWidget {
public:
    explicit SplitterLine(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QBrush(palette().color(QPalette::WindowText), Qt::Dense4Pattern));
    }
};

} // namespace

TSplitter::TSplitter(QWidget* parent) : QWidget(parent)
{
    setAlign(align_);
    setFocusPolicy(Qt::NoFocus);
}

void TSplitter::setAlign(TAlign align)
{
    align_ = align;
    setCursor(vertical() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

QWidget* TSplitter::resizedControl() const
{
    auto* box = parentWidget() ? qobject_cast<QBoxLayout*>(parentWidget()->layout()) : nullptr;
    if (!box || align_ == alClient)
        return nullptr;
    const int at = box->indexOf(const_cast<TSplitter*>(this));
    const bool before = align_ == alLeft || align_ == alTop;
    // A bar at the layout's near end asks for index -1, for which itemAt gives null; a spacer or
    // nested layout there has no widget, so it too yields nullptr.
    QLayoutItem* item = box->itemAt(before ? at - 1 : at + 1);
    return item ? item->widget() : nullptr;
}

QWidget* TSplitter::clientControl() const
{
    auto* box = parentWidget() ? qobject_cast<QBoxLayout*>(parentWidget()->layout()) : nullptr;
    if (!box)
        return nullptr;
    for (int i = 0; i < box->count(); ++i)
        if (box->stretch(i) > 0 && box->itemAt(i)->widget())
            return box->itemAt(i)->widget();
    return nullptr;
}

int TSplitter::extentOf(const QWidget* w) const
{
    return w ? (vertical() ? w->height() : w->width()) : 0;
}

int TSplitter::maximumExtent() const
{
    // What one control gains the other loses: with extents 200 and 400 and a minimum of 30, the
    // limit is 570. The outer qMax keeps the limit from falling below minSize_, as qBound needs.
    return qMax(minSize_, extentOf(resizedControl()) + extentOf(clientControl()) - minSize_);
}

int TSplitter::candidateExtent(const QPoint& globalPos) const
{
    const QPoint delta = globalPos - pressAt_;
    int d = vertical() ? delta.y() : delta.x();
    // A bar right of or below its control grows it when moved away from it.
    if (align_ == alRight || align_ == alBottom)
        d = -d;
    return qBound(minSize_, startExtent_ + d, maximumExtent());
}

void TSplitter::showLine(int extent)
{
    QWidget* control = resizedControl();
    if (!control || !parentWidget())
        return;
    if (!line_)
        line_ = new SplitterLine(parentWidget());
    const QRect c = control->geometry();
    QRect r;
    if (align_ == alLeft)
        r = QRect(c.left() + extent, y(), width(), height());
    else if (align_ == alRight)
        r = QRect(c.right() + 1 - extent - width(), y(), width(), height());
    else if (align_ == alTop)
        r = QRect(x(), c.top() + extent, width(), height());
    else
        r = QRect(x(), c.bottom() + 1 - extent - height(), width(), height());
    line_->setGeometry(r);
    line_->show();
    line_->raise();
}

void TSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !resizedControl())
        return;
    dragging_ = true;
    pressAt_ = event->globalPosition().toPoint();
    startExtent_ = newExtent_ = extentOf(resizedControl());
    // The bar takes no focus, so Esc reaches keyPressEvent only through this grab, which endDrag
    // must release.
    grabKeyboard();
    showLine(newExtent_);
}

void TSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    newExtent_ = candidateExtent(event->globalPosition().toPoint());
    showLine(newExtent_);
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    newExtent_ = candidateExtent(event->globalPosition().toPoint());
    QWidget* control = resizedControl();
    // Comes before the null check, so the keyboard is released and the line hidden even if the
    // control has gone.
    endDrag();
    if (!control)
        return;
    if (vertical())
        control->setFixedHeight(newExtent_);
    else
        control->setFixedWidth(newExtent_);
}

void TSplitter::keyPressEvent(QKeyEvent* event)
{
    if (dragging_ && event->key() == Qt::Key_Escape) {
        // Clears dragging_, so the button release that follows changes no size.
        endDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSplitter::endDrag()
{
    dragging_ = false;
    releaseKeyboard();
    if (line_)
        line_->hide();
}
