#include "platform/vcl/TStatusBar.h"

#include "platform/vcl/ElidedLabel.h"

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), text_(new glyph::ElidedLabel(this))
{
    text_->setObjectName(QStringLiteral("SimpleText"));
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The bar is a strip that cuts its text: the text's width must never become the window's
    // minimum (only the user sizes the window).
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addPermanentWidget(text_, 1);
    setSizeGripEnabled(true);
}

QString TStatusBar::SimpleText() const
{
    return text_->fullText();
}

void TStatusBar::setSimpleText(const QString& text)
{
    text_->setFullText(text);
}
