#pragma once
// An image of an icon as the details window draws it: at its own size, or scaled down to fit
// (see drawnSize), over a background that shows its transparency.

#include "core/ArgbPixels.h"

#include <QPixmap>

namespace glyph {

enum class Backdrop { Checkerboard, Light, Dark };

// The image (straight alpha) over the backdrop, covering exactly the drawn size.
QPixmap imagePicture(const SharedPixels& pixels, Backdrop backdrop);

} // namespace glyph
