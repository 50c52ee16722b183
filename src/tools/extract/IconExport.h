#pragma once
// The files --png-all writes for one icon (--ico's: see GroupIconFile.h).

#include "core/IconFile.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glyph {

struct NamedFile {
    std::string name;
    std::string bytes;
};

// --png-all: every image that decodes, at its own size, named K-WxH-BPP.png (K-POS-WxH-BPP.png
// where images of the group share size and depth). Each is encoded and handed to `put` as it is
// made, so that one image's pixels at most are held at a time; the positions (from 1) of the
// images that do not decode (or that `meter` cannot pay to encode) go into `failed` with the
// reason. False as soon as `put` returns false.
struct FailedImage {
    size_t position;
    ImageFault fault;
};
bool writeImagePngs(glyph::IconImages& images, const std::string& number, WorkMeter* meter,
                    const std::function<bool(const NamedFile&)>& put,
                    std::vector<FailedImage>& failed);

} // namespace glyph
