#pragma once
// A status bar in simple mode: one text across the whole bar, ending in an ellipsis where the bar
// cuts it. The text is a permanent label, so status tips (shown while menus are hovered) never
// erase it.

#include <QStatusBar>

namespace glyph {
class ElidedLabel;
}

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);
    QString SimpleText() const;
    void setSimpleText(const QString& text);

private:
    glyph::ElidedLabel* text_;
};
