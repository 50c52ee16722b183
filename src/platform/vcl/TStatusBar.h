#pragma once
// A status bar in simple mode: one text across the whole bar, clipped at its right end. The text
// is a permanent label, so status tips (shown while menus are hovered) never erase it.

#include <QStatusBar>

class QLabel;

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);
    QString SimpleText() const;
    void setSimpleText(const QString& text);

private:
    QLabel* text_;
};
