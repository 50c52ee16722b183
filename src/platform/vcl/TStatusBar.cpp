#include "platform/vcl/TStatusBar.h"

#include <QLabel>

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), text_(new QLabel(this))
{
    text_->setObjectName(QStringLiteral("SimpleText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The bar is a strip that clips its text: the text's width must never become the window's
    // minimum (only the user sizes the window).
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addPermanentWidget(text_, 1);
    setSizeGripEnabled(true);
}

QString TStatusBar::SimpleText() const
{
    return text_->text();
}

void TStatusBar::setSimpleText(const QString& text)
{
    text_->setText(text);
}
