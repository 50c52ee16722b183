#include "forms/about/About.h"

#include "platform/vcl/ScreenCenter.h"
#include "resources/MainIcon.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QPixmap>

namespace {

QFont pixelFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setupUi(this);

    // A dialog frame with a close box only. Qt::Dialog alone would let the window manager add
    // its usual buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // Pixel sizes cannot be written in a .ui file. The dialog's font is the one the OK button
    // takes; each label has its own and sizes itself to its text, keeping its left and top.
    setFont(pixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    Label1->setFont(pixelFont(QStringLiteral("Times New Roman"), 32));
    for (QLabel* label : {Label2, Label3, Label4})
        label->setFont(pixelFont(QStringLiteral("Times New Roman"), 12));
    for (QLabel* label : {Label1, Label2, Label3, Label4})
        label->adjustSize();

    Image1->setPixmap(QPixmap::fromImage(glyph::mainIconImage()));
    Image1->adjustSize();

    Button1->setFocus();
}

void TAboutBox::Button1Click()
{
    close();
}

void TAboutBox::setVisible(bool visible)
{
    // Qt centres a dialog over its parent unless it has been moved: place it ourselves, on the
    // screen's centre the first time and where it was when it was last hidden (the user may have
    // dragged it) after that.
    const bool showing = visible && !isVisible();
    const bool hiding = !visible && isVisible();
    const bool hidingActive = hiding && isActiveWindow();
    if (showing) {
        focusBefore_ = QApplication::focusWidget();
        if (lastPosition_)
            move(*lastPosition_);
        else
            glyph::centreOnScreen(*this, estimatedFrameExtra());
    } else if (hiding) {
        lastPosition_ = pos();
    }
    QDialog::setVisible(visible);

    // Hiding the active window leaves no window active until the window manager picks one, and
    // without a window manager none is picked: hand the activation and the focus back ourselves.
    if (hidingActive && focusBefore_) {
        focusBefore_->window()->activateWindow();
        focusBefore_->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // QDialog rejects (closes) on Escape; this box ignores it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QSize TAboutBox::estimatedFrameExtra() const
{
    // Until its first showing the window manager has not told us this window's frame: the main
    // window's frame is the estimate, corrected once the box is on the screen.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        owner = QApplication::activeWindow();
    return owner && owner->isVisible() ? owner->frameGeometry().size() - owner->size() : QSize();
}
