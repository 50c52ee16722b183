#include "platform/vcl/TPanel.h"

#include <QLayout>
#include <QResizeEvent>

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    arrangeChildren();
}

std::optional<TPanel::Anchors> TPanel::anchorsOf(const QWidget* child)
{
    const QVariant value = child->property("anchors");
    if (!value.isValid())
        return std::nullopt;
    // uic writes a <set> of a stdset="0" property as QVariant(int); a value set from code may
    // also be an Anchors. Bits outside the four sides are as wrong as a string.
    const bool flags = value.metaType() == QMetaType::fromType<Anchors>();
    const bool typed = flags || value.metaType() == QMetaType::fromType<int>();
    const int bits = flags ? value.value<Anchors>().toInt() : value.toInt();
    if (!typed || (bits & ~int(akLeft | akTop | akRight | akBottom)) != 0)
        qFatal("TPanel: the \"anchors\" of %s is %s, not a set of TPanel::Anchors "
               "(write <set>TPanel::akLeft|TPanel::akTop</set> in the .ui)",
               qPrintable(child->objectName()), qPrintable(value.toString()));
    return Anchors::fromInt(bits);
}

void TPanel::arrangeChildren()
{
    const int dw = width() - (designWidth_ > 0 ? designWidth_ : width());
    const int dh = height() - (designHeight_ > 0 ? designHeight_ : height());
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Only anchored children are placed here: the panel's layout places its aligned ones,
        // and a child with no anchors (left and top) simply stays where it is.
        const std::optional<Anchors> anchors = child ? anchorsOf(child) : std::nullopt;
        if (!anchors || child->isWindow())
            continue;
        if (layout() && layout()->indexOf(child) >= 0)
            continue;
        auto [it, added] = designed_.emplace(child, child->geometry());
        const QRect d = it->second;
        const bool left = anchors->testFlag(akLeft);
        const bool top = anchors->testFlag(akTop);
        const bool right = anchors->testFlag(akRight);
        const bool bottom = anchors->testFlag(akBottom);
        int x = d.x(), w = d.width(), y = d.y(), h = d.height();
        if (right && left)
            w += dw;
        else if (right)
            x += dw;
        if (bottom && top)
            h += dh;
        else if (bottom)
            y += dh;
        child->setGeometry(x, y, qMax(0, w), qMax(0, h));
    }
}
