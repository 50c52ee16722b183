#pragma once
// A one-line text label that ends in an ellipsis where its width cuts the text, so that a cut
// line shows that it goes on. The whole text stays the label's accessible name, which screen
// readers read.

#include <QLabel>

namespace glyph {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The whole text (what text() shows may end in an ellipsis).
    QString fullText() const { return fullText_; }
    void setFullText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();
    QString fullText_;
};

} // namespace glyph
