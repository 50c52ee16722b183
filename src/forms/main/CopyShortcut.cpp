#include "forms/main/CopyShortcut.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace glyph {

namespace {

// Ctrl+C, and the platform's other copy chords (Ctrl+Insert, the Copy key): the controls would
// copy their own item's text on those, so every one of them does what Ctrl+C does.
bool isCopyKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers held =
        key->modifiers()
        & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::ControlModifier && (key->key() == Qt::Key_C || key->key() == Qt::Key_Insert))
        return true;
    return key->matches(QKeySequence::Copy);
}

} // namespace

CopyShortcut::CopyShortcut(QWidget* window, std::function<void()> run)
    : QObject(window), window_(window), run_(std::move(run))
{
    qApp->installEventFilter(this);
}

CopyShortcut::~CopyShortcut()
{
    qApp->removeEventFilter(this);
}

bool CopyShortcut::isForWindow(QObject* receiver) const
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != window_)
        return false;
    return !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

bool CopyShortcut::eventFilter(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isCopyKey(key) || !isForWindow(receiver))
        return false;
    // Claiming the override keeps the shortcut map (and its disabled action) out of it; the key
    // press that follows is ours.
    event->accept();
    if (type == QEvent::KeyPress)
        run_();
    return true;
}

} // namespace glyph
