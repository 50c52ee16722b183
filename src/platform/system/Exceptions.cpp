#include "platform/system/Exceptions.h"

#include <cstring>

EInOutError EInOutError::fromErrno(int errorCode)
{
    // strerror's text is already localised by the C library.
    return EInOutError(QString::fromLocal8Bit(std::strerror(errorCode)), errorCode);
}
