#pragma once
// Why an image of an icon cannot be shown: a small code kept beside each image of a file as it is
// probed and decoded, for the window's details and the tool's listing. No exceptions: the readers
// return nothing and say why here.

#include <cstdint>
#include <string_view>

namespace glyph {

// What the PNG decoder found wrong with a file whose signature and header it took.
enum class PngError : uint8_t {
    None,
    CutShort,    // the data ends before IEND: a chunk runs past the image's bytes
    Signature,   // the first eight bytes are not a PNG's signature
    Chunks,      // the chunks are not laid out as a PNG's: IHDR not first, a type that is not
                 // four letters, an unknown critical chunk, image data split by another chunk,
                 // more chunks than a PNG has
    Checksum,    // a critical chunk's CRC, or the image data's checksum, is wrong
    Header,      // IHDR holds values no PNG has (depth and colour type, methods, a zero side)
    TooLarge,    // more bytes or pixels than the program reads (see PngCodec.h)
    Palette,     // PLTE damaged, of the wrong size, or missing from a palette image
    NoImageData, // no IDAT chunk
    ImageData,   // the image data does not inflate to the image's rows
    Filter,      // a row names a filter that does not exist
    End,         // IEND holds data
    OverBudget,  // the file's work budget could not pay for the decode
    ReadFailed,  // the file could not be read (it shrank or failed while it was read)
};

// Why an image cannot be shown.
enum class ImageProblem : uint8_t {
    None,
    Missing,      // the group's entry names an image the file does not hold
    CutShort,     // the image's bytes end before its data does (or the file could not be read)
    BadSignature, // it begins as a PNG does, but its signature is damaged
    NotAnImage,   // neither a PNG nor a bitmap header this program decodes
    OverBudget,   // the file's work budget could not pay for reading or decoding it
    PngDecoder,   // the PNG decoder refused it: see `png`
};

struct ImageFault {
    ImageProblem problem = ImageProblem::None;
    PngError png = PngError::None; // with ImageProblem::PngDecoder

    explicit operator bool() const { return problem != ImageProblem::None; }
    bool operator==(const ImageFault&) const = default;

    // The fault of a PNG decode that failed with `error`: the decoder's own findings, or the
    // general problem (cut short, over budget) it comes down to.
    static ImageFault fromPng(PngError error);
};

// A short code for the listing, one word of ASCII: "-" for none, else "missing", "cut-short",
// "bad-signature", "not-an-image", "over-budget", or "png-" and the decoder's error ("png-crc",
// "png-chunks", "png-header", "png-too-large", "png-palette", "png-no-data", "png-data",
// "png-filter", "png-end").
std::string_view faultCode(ImageFault fault);

// The same in a few English words ("its PNG data is damaged (a CRC does not match)").
std::string_view faultText(ImageFault fault);

} // namespace glyph
