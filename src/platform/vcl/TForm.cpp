#include "platform/vcl/TForm.h"

#include "platform/shell/WindowMessage.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/HandlerGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <utility>

TForm::TForm(QWidget* parent) : QMainWindow(parent)
{
    focusTracking_ = connect(qApp, &QApplication::focusChanged, this,
                             [this](QWidget*, QWidget* now) { focusChanged(now); });
}

TForm::~TForm()
{
    // QWidget's destructor hides the window, which moves the focus: by then this is no TForm.
    disconnect(focusTracking_);
}

void TForm::created()
{
    glyph::guarded([&] { emit OnCreate(); });
}

void TForm::Dispatch(TMessage&) {}

void TForm::setVisible(bool visible)
{
    const bool first = visible && !shownOnce_ && !isVisible() && Application;
    if (first) {
        Application->holdReports();
        holdingReports_ = true;
    }
    QMainWindow::setVisible(visible);
    releaseReports(); // in case Qt sent no show event
}

void TForm::releaseReports()
{
    if (std::exchange(holdingReports_, false))
        Application->releaseReports();
}

void TForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Minimising and restoring is not a new showing: OnShow runs at the first showing only.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The children have all been shown: the reports they raised may run their modal boxes now.
    releaseReports();
    // The focus starts in the first control of the tab order that can take it, and shows its
    // focus mark from the start, as after a Tab (styles draw it only once the keyboard moved it).
    if (!focusWidget())
        focusNextChild();
    setAttribute(Qt::WA_KeyboardFocusChange);
    glyph::guarded([&] { emit OnShow(); });
}

void TForm::closeEvent(QCloseEvent* event)
{
    // Qt drops a window system's close for a window that a modal window blocks (X11), but a
    // close that arrives as QWindow::close() passes (Wayland's compositor close): refuse both.
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this && modal->isVisible()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TForm::event(QEvent* event)
{
    if (event->type() == glyph::WindowMessageEvent::eventType()) {
        auto* m = static_cast<glyph::WindowMessageEvent*>(event);
        TMessage message{m->Msg, m->WParam, m->LParam, 0};
        glyph::guarded([&] { Dispatch(message); });
        m->Result = message.Result;
        return true;
    }
    return QMainWindow::event(event);
}

QWidget* TForm::ActiveControl() const
{
    // The window's own focus widget follows setFocus() also while the window is inactive, when
    // the application's focus does not move; the last tracked control stands in for the menu
    // bar while it holds the keyboard.
    if (QWidget* control = controlFor(focusWidget()))
        return control;
    return activeControl_;
}

void TForm::focusChanged(QWidget* now)
{
    if (QWidget* control = controlFor(now))
        activeControl_ = control;
}

QWidget* TForm::controlFor(QWidget* widget) const
{
    if (!widget || widget == this || widget->window() != this)
        return nullptr;
    for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w))
            return nullptr;
    }
    // An editor inside an item view (a caption being edited) counts as the view itself.
    for (QWidget* w = widget->parentWidget(); w && w != this; w = w->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(w);
            view && view->viewport()->isAncestorOf(widget))
            return view;
    }
    return widget;
}
