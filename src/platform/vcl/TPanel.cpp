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

void TPanel::arrangeChildren()
{
    const int dw = width() - (designWidth_ > 0 ? designWidth_ : width());
    const int dh = height() - (designHeight_ > 0 ? designHeight_ : height());
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Only anchored children are placed here: the panel's layout places its aligned ones,
        // and a child with no anchors (left and top) simply stays where it is.
        const QVariant anchorsProperty = child ? child->property("anchors") : QVariant();
        if (!child || child->isWindow() || !anchorsProperty.isValid())
            continue;
        if (layout() && layout()->indexOf(child) >= 0)
            continue;
        auto [it, added] = designed_.emplace(child, child->geometry());
        const QRect d = it->second;
        const QString anchors = anchorsProperty.toString();
        const bool left = anchors.contains(QLatin1String("akLeft"));
        const bool top = anchors.contains(QLatin1String("akTop"));
        const bool right = anchors.contains(QLatin1String("akRight"));
        const bool bottom = anchors.contains(QLatin1String("akBottom"));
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
