#include "platform/vcl/TForm.h"

#include "platform/shell/WindowMessage.h"
#include "platform/vcl/HandlerGuard.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>

TForm::TForm(QWidget* parent) : QMainWindow(parent)
{
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focusChanged(now); });
}

void TForm::Created()
{
    guarded([&] { emit OnCreate(); });
}

void TForm::Dispatch(TMessage&) {}

void TForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Minimising and restoring is not a new showing: OnShow runs at the first showing only.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The focus starts in the first control of the tab order that can take it.
    if (!focusWidget())
        focusNextChild();
    guarded([&] { emit OnShow(); });
}

bool TForm::event(QEvent* event)
{
    if (event->type() == WindowMessageEvent::eventType()) {
        auto* m = static_cast<WindowMessageEvent*>(event);
        TMessage message{m->Msg, m->WParam, m->LParam, 0};
        guarded([&] { Dispatch(message); });
        m->Result = message.Result;
        return true;
    }
    return QMainWindow::event(event);
}

void TForm::focusChanged(QWidget* now)
{
    if (!now || now->window() != this)
        return;
    for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w))
            return;
    }
    // An editor inside an item view (a caption being edited) counts as the view itself.
    for (QWidget* w = now->parentWidget(); w && w != this; w = w->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->viewport()->isAncestorOf(now)) {
            activeControl_ = view;
            return;
        }
    }
    activeControl_ = now;
}
