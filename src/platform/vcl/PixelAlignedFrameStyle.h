#pragma once
// The application's style, with frames drawn on whole device pixels. At a fractional screen scale
// (QT_SCALE_FACTOR=1.5, 125 % displays) a frame's one-pixel lines fall between device pixels, and
// Qt keeps to each widget the device pixels that its rounded edges give it: a line that falls
// just outside them is not drawn (the file list's right border and the large view's left one
// vanished at 1.5). Here a frame is drawn by the base style in device pixels, on the outermost
// device pixels the widget owns, so that every border shows at every scale; at whole scales the
// base style draws it as it always does.

#include <QProxyStyle>

namespace glyph {

class PixelAlignedFrameStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

} // namespace glyph
