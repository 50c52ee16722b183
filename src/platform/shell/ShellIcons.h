#pragma once
// Our stand-in for the Windows shell's icon extraction and icon handles.
//
// An HICON is an opaque pointer to an icon image of our own: a 32-bit ARGB colour image and a
// 1-bit mask (set = transparent, derived from alpha < 128). Handles are counted so that tests can
// prove that none leaks.

#include "core/WorkMeter.h"
#include "platform/shell/FileIdentity.h"

#include <QImage>
#include <memory>

namespace glyph {
struct ShellIconImage;
}
using HICON = glyph::ShellIconImage*;
using UINT = unsigned int;

// The two uses the icon loader makes of it:
//  - count query: nIconIndex -1, both arrays null, nIcons 0: returns the number of icons of the
//    file (0 for an empty path, a missing, unreadable, non-regular or icon-less file);
//  - extraction: nIconIndex 0, two arrays of nIcons slots: fills slot k of each array with a new
//    handle of icon k at 32 x 32 (large) and 16 x 16 (small). Slots the file cannot fill (it
//    shrank since the count query, or its work budget is spent: see WorkMeter.h) are set to
//    nullptr. Returns the number of icons the file had for the slots.
// Any other combination returns 0 and touches nothing.
UINT ExtractIconExA(const char* lpszFile, int nIconIndex, HICON* phiconLarge, HICON* phiconSmall,
                    UINT nIcons);

// Frees an icon handle. Returns false for a null handle.
bool DestroyIcon(HICON icon);

// Not of the Windows shell: what our component layer needs to read and make icon handles.
namespace glyph {
HICON createIconFromImage(const QImage& image); // any format; converted to ARGB32, mask from alpha
QImage iconColorImage(HICON icon);              // ARGB32 (not premultiplied); null for nullptr
QImage iconMaskImage(HICON icon);               // Format_Mono, 1 = transparent; null for nullptr
long liveIconHandleCount();
// The work meter of the last extraction (nIconIndex 0), when it read the file of `identity`;
// handed out once, then forgotten. Whoever renders the same file's icons right after the
// extraction goes on with it, so that both together cost one file's budget.
std::shared_ptr<WorkMeter> takeExtractionMeter(const FileIdentity& identity);
// The mask of an ARGB image: Format_Mono, 1 (transparent) where alpha < 128.
QImage maskFromAlpha(const QImage& argb);
} // namespace glyph
