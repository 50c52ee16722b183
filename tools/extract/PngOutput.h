#pragma once
// PNG encoding of the shown icons through the extraction layer's image type.

#include <QImage>

#include <optional>
#include <string>

// The PNG file's bytes for `image`, or nullopt when it cannot be encoded.
std::optional<std::string> encodePng(const QImage& image);
