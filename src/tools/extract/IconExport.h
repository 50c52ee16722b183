#pragma once
// The files --ico and --png-all write for one icon.

#include "platform/shell/formats/IconFile.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// Where an output file's bytes go, piece by piece; false once they cannot be written.
using ByteWriter = std::function<bool(std::string_view bytes)>;

// --ico: the group as an icon file, or a cursor file for a file read for cursors: every entry
// whose image is found, in order, its fields kept (the byte count is the length written) and its
// bytes as stored (see storedImage).
class GroupIconFile {
public:
    GroupIconFile(const glyph::IconFile& file, glyph::IconImages& images,
                  const std::string& number);

    // "K.ico" or "K.cur".
    const std::string& name() const { return name_; }
    // Why the file cannot be written, or empty: no image is left, or the images do not fit into
    // one file (4 GiB).
    const std::string& problem() const { return problem_; }
    // Whether copying the images would cost more than the file's work budget has left (the file
    // is then not written either).
    bool overBudget() const { return overBudget_; }

    // Writes the directory, then each image's bytes copied from the file in bounded blocks (each
    // read charged as it goes). False with `error` set when a read fails (the file changed) or
    // `write` refuses.
    bool write(const ByteWriter& write, std::string& error) const;

private:
    const glyph::IconFile& file_;
    std::string name_;
    std::string problem_;
    bool overBudget_ = false;
    std::vector<uint8_t> directory_;
    std::vector<glyph::ByteRange> ranges_;
};

// --png-all: every image that decodes, at its own size, named K-WxH-BPP.png (K-POS-WxH-BPP.png
// where images of the group share size and depth). Each is encoded and handed to `put` as it is
// made, so that one image's pixels at most are held at a time; the positions (from 1) of the
// images that do not decode (or that `meter` cannot pay to encode) go into `failed`. False as
// soon as `put` returns false.
bool writeImagePngs(glyph::IconImages& images, const std::string& number, WorkMeter* meter,
                    const std::function<bool(const NamedFile&)>& put, std::vector<size_t>& failed);

} // namespace glyph
