#pragma once
// A splitter bar between controls that sit side by side in a box layout. It resizes the control
// next to it on its aligned side (the one left of an alLeft bar, right of an alRight bar, above an
// alTop bar). MinSize bounds both sides: the resized control never gets smaller than MinSize, and
// never so large that the layout's stretching (client) control would get smaller than MinSize.
// While dragged, a hatched line shows the new position; the size is applied on release; Esc
// abandons the drag. A bar aligned alClient has no side and resizes nothing.

#include <QPointer>
#include <QWidget>

class TSplitter : public QWidget {
    Q_OBJECT
    Q_PROPERTY(TAlign Align READ Align WRITE setAlign)
    Q_PROPERTY(int MinSize READ MinSize WRITE setMinSize)
public:
    // The side of its control the bar sits on. A typed property: a .ui names a value as
    // <enum>TSplitter::alTop</enum>, and a misspelt one does not compile.
    enum TAlign { alLeft, alRight, alTop, alBottom, alClient };
    Q_ENUM(TAlign)

    explicit TSplitter(QWidget* parent = nullptr);

    TAlign Align() const { return align_; }
    void setAlign(TAlign align);
    int MinSize() const { return minSize_; }
    void setMinSize(int size) { minSize_ = size; }

    // The control the bar resizes and the layout's client control (found from the layout).
    QWidget* resizedControl() const;
    QWidget* clientControl() const;
    // The largest extent the resized control may take now (the smallest is MinSize).
    int maximumExtent() const;

    bool dragging() const { return dragging_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool vertical() const { return align_ == alTop || align_ == alBottom; }
    int extentOf(const QWidget* w) const;
    int candidateExtent(const QPoint& globalPos) const;
    void showLine(int extent);
    void endDrag();

    TAlign align_ = alLeft;
    int minSize_ = 30;
    bool dragging_ = false;
    QPoint pressAt_;
    int startExtent_ = 0;
    int newExtent_ = 0;
    QPointer<QWidget> line_;
};
