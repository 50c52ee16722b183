#pragma once
// The system clipboard as the program uses it.

class TBitmap;
class QImage;

class TClipboard {
public:
    // Puts the bitmap on the clipboard as an image, replacing everything it held.
    void Assign(const TBitmap& bitmap);
    // Puts the image on the clipboard with its alpha (offered as PNG and the platform's other
    // image formats), replacing everything it held.
    void AssignImage(const QImage& image);
};

// The application's one clipboard object (needs a QGuiApplication).
TClipboard* Clipboard();
