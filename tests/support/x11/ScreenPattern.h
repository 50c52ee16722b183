#pragma once
// A picture that can only come from the icon under test, and finding it on the screen.

#include "tests/support/fixtures/IconFixtureBuilder.h"

#include <QImage>
#include <QPoint>
#include <QString>

namespace screen_pattern {

// Tiles (size / 8 pixels each) in three colours that no widget draws, with no symmetry, so that a
// match proves the picture is whole and upright.
fixture::Pixels pattern(int size);

// Writes FOLDER/pattern.exe: a program whose one icon holds the pattern at 32 and 16 pixels.
// Returns its path.
QString writePatternProgram(const QString& folder);

// The pattern as an opaque image.
QImage asImage(const fixture::Pixels& pixels);

// Where the picture stands in the screenshot, or (-1, -1).
QPoint find(const QImage& screen, const QImage& picture);

} // namespace screen_pattern
