#include "platform/vcl/TIcon.h"

TIcon::~TIcon()
{
    if (handle_)
        DestroyIcon(handle_);
}

void TIcon::SetHandle(HICON handle)
{
    if (handle == handle_)
        return;
    if (handle_)
        DestroyIcon(handle_);
    handle_ = handle;
}
