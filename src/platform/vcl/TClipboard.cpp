/*
 * Passes images to Qt's application clipboard through one object without state, which
 * `Clipboard()` creates on its first call.
 */
#include "platform/vcl/TClipboard.h"

#include "platform/vcl/TBitmap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

void TClipboard::Assign(const TBitmap& bitmap)
{
    QGuiApplication::clipboard()->setImage(bitmap.image());
}

void TClipboard::AssignImage(const QImage& image)
{
    QGuiApplication::clipboard()->setImage(image);
}

TClipboard* Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}
