#include "platform/vcl/PixelAlignedFrameStyle.h"

#include <QPaintDevice>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTransform>
#include <cmath>

namespace glyph {

namespace {

bool fractional(qreal ratio)
{
    return std::abs(ratio - std::round(ratio)) > 1e-6;
}

// The device pixels a rectangle of logical coordinates covers, each edge rounded as Qt rounds a
// widget's edges when it maps the widget onto the window's device pixels.
QRect devicePixels(const QRectF& exact)
{
    const int left = qRound(exact.left());
    const int top = qRound(exact.top());
    return QRect(left, top, qRound(exact.right()) - left, qRound(exact.bottom()) - top);
}

} // namespace

void PixelAlignedFrameStyle::drawControl(ControlElement element, const QStyleOption* option,
                                         QPainter* painter, const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const QPaintDevice* device = painter ? painter->device() : nullptr;
    const QTransform toDevice = painter ? painter->deviceTransform() : QTransform();
    // Only a frame painted at a fractional ratio, with nothing but a scale and a shift between
    // its coordinates and the device's.
    if (element != CE_ShapedFrame || !frame || !device || !fractional(device->devicePixelRatio())
        || toDevice.type() > QTransform::TxScale) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionFrame inPixels(*frame);
    inPixels.rect = devicePixels(toDevice.mapRect(QRectF(frame->rect)));
    painter->save();
    // One unit a device pixel: the painter's transform without the scale to the device.
    painter->setWorldTransform(toDevice.inverted() * painter->worldTransform());
    QProxyStyle::drawControl(element, &inPixels, painter, widget);
    painter->restore();
}

} // namespace glyph
