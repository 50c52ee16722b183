#pragma once
// The icon the export tests save, and the one save that the tests and the save helper share.

#include <QImage>
#include <QString>

class TImageList;

// A size x size ARGB32 image: a fully transparent band on the left (red under alpha 0), a column
// of soft edge pixels (alpha 64, 127, 128, 200 down the rows) and an opaque gradient of far more
// than 16 colours.
QImage TestIconImage(int size);

// Adds the test icon at `size` to the list through an icon handle, as the program loads icons.
void AddTestIcon(TImageList& list, int size);

// Saves the test icon at 32 x 32 to `path` the way the program does: "bmp" through an image
// list's GetBitmap, "ico" through GetIcon, "empty" an icon object without a handle. Exceptions
// pass through.
void SaveTestFile(const QString& format, const QString& path);
