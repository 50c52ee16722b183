#pragma once
// The files --ico and --png-all write for one icon, as names and bytes.

#include "platform/shell/formats/IconFile.h"

#include <optional>
#include <string>
#include <vector>

namespace glyph {

struct NamedFile {
    std::string name;
    std::string bytes;
};

// The bytes of an entry's image as the group stores it: the resource, cut to the entry's byte
// count where that is shorter (an NE file pads each resource to its alignment); nullopt when the
// image is missing.
std::optional<glyph::ByteRange> storedImage(const glyph::DirectoryEntry& entry);

// --ico: the group as an icon file ("K.ico"), or a cursor file ("K.cur") for a file read for
// cursors: every entry whose image is found, in order, its fields kept (the byte count is the
// length written) and its bytes as stored (see storedImage). nullopt with `error` set when no
// image is left or the images do not fit into one file (4 GiB). Each distinct range is read once.
std::optional<NamedFile> groupIconFile(const glyph::IconFile& file, glyph::IconImages& images,
                                       const std::string& number, std::string& error);

// --png-all: every image that decodes, at its own size, named K-WxH-BPP.png (K-POS-WxH-BPP.png
// where images of the group share size and depth). The positions (from 1) of the images that do
// not decode go into `failed`.
std::vector<NamedFile> imagePngFiles(glyph::IconImages& images, const std::string& number,
                                     std::vector<size_t>& failed);

} // namespace glyph
