#pragma once
// A panel whose children keep their distances to the sides they are anchored to. Each child's
// geometry in the layout data is taken at the panel's designed size (the properties designWidth
// and designHeight); a child's dynamic property "anchors" holds its anchored sides as a set of
// TPanel::Anchors. A child without it keeps its place (left and top), and the children of the
// panel's own layout (its aligned controls) are left to that layout.
//
// The anchors belong to children of any class, so they cannot be a declared property of each;
// the set is typed instead: a .ui writes <set>TPanel::akLeft|TPanel::akTop</set> on a stdset="0"
// property, uic turns it into C++ that names the enumerators (a misspelt one does not compile),
// and the panel refuses an "anchors" value of any other type (such as a string) at once.

#include <QFrame>
#include <QRect>
#include <map>
#include <optional>

class TPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int designWidth READ designWidth WRITE setDesignWidth)
    Q_PROPERTY(int designHeight READ designHeight WRITE setDesignHeight)
public:
    // Based on int, so that a set and a single value alike reach the property as an int.
    enum AnchorKind : int { akLeft = 0x1, akTop = 0x2, akRight = 0x4, akBottom = 0x8 };
    Q_DECLARE_FLAGS(Anchors, AnchorKind)
    Q_FLAG(Anchors)

    explicit TPanel(QWidget* parent = nullptr);

    // The anchors `child` carries; nullopt when it has none. Ends the program with a message
    // when its "anchors" property is not a set of Anchors (an error in the form's .ui).
    static std::optional<Anchors> anchorsOf(const QWidget* child);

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

Q_DECLARE_OPERATORS_FOR_FLAGS(TPanel::Anchors)
