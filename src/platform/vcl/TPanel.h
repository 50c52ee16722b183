#pragma once
// A panel whose children keep their distances to the sides they are anchored to. Each child's
// geometry in the layout data is taken at the panel's designed size (the properties designWidth
// and designHeight); a child's dynamic property "anchors" lists its anchored sides, e.g.
// "akLeft,akTop,akRight". A child without it keeps its place (left and top), and the children of
// the panel's own layout (its aligned controls) are left to that layout.

#include <QFrame>
#include <QRect>
#include <map>

class TPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int designWidth READ designWidth WRITE setDesignWidth)
    Q_PROPERTY(int designHeight READ designHeight WRITE setDesignHeight)
public:
    explicit TPanel(QWidget* parent = nullptr);

    int designWidth() const { return designWidth_; }
    void setDesignWidth(int width) { designWidth_ = width; }
    int designHeight() const { return designHeight_; }
    void setDesignHeight(int height) { designHeight_ = height; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrangeChildren();
    int designWidth_ = 0;
    int designHeight_ = 0;
    std::map<QWidget*, QRect> designed_;
};
