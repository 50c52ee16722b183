#pragma once
// The system clipboard as the program uses it.

class TBitmap;

class TClipboard {
public:
    // Puts the bitmap on the clipboard as an image, replacing everything it held.
    void Assign(const TBitmap& bitmap);
};

// The application's one clipboard object (needs a QGuiApplication).
TClipboard* Clipboard();
