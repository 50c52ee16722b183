#include "platform/vcl/TIcon.h"

TIcon::~TIcon()
{
    if (handle_)
        DestroyIcon(handle_);
}

void TIcon::setHandle(HICON handle)
{
    if (handle == handle_)
        return;
    if (handle_)
        DestroyIcon(handle_);
    handle_ = handle;
}
