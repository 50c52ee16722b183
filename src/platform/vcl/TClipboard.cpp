#include "platform/vcl/TClipboard.h"

#include "platform/vcl/TBitmap.h"

#include <QClipboard>
#include <QGuiApplication>

void TClipboard::Assign(const TBitmap& bitmap)
{
    QGuiApplication::clipboard()->setImage(bitmap.image());
}

TClipboard* Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}
