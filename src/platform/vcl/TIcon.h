#pragma once
// An icon object: owns the icon handle it holds. Giving it another handle destroys the one it
// held; destroying the object destroys the handle it holds last.

#include "platform/shell/ShellIcons.h"

#include <QString>

class TIcon {
public:
    TIcon() = default;
    ~TIcon();
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    HICON Handle() const { return handle_; }
    void setHandle(HICON handle);
    bool Empty() const { return handle_ == nullptr; }

    // Writes a one-image, 16-colour ICO file of the icon. Raises EFCreateError when the file
    // cannot be created, EInvalidGraphic when the object holds no icon, EWriteError when writing
    // fails; an existing file is left as it was on every failure.
    void SaveToFile(const QString& path) const;

private:
    HICON handle_ = nullptr;
};
