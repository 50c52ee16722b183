/*
 * Keeps the whole text apart from the shown one and cuts it anew when the text, size or font
 * changes.
 */
#include "platform/vcl/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace glyph {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString& text)
{
    fullText_ = text;
    setAccessibleName(text);
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    // The label's margin lies inside the contents rectangle on both sides: a width of 100 with a
    // margin of 4 leaves 92.
    const int room = contentsRect().width() - 2 * qMax(0, margin());
    setText(fontMetrics().elidedText(fullText_, Qt::ElideRight, qMax(0, room)));
}

} // namespace glyph
