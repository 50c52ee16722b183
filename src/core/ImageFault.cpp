/*
 * Turns a fault into a short code and an English phrase. ImageFault::fromPng first sorts the PNG
 * decoder's errors into general problems and findings of its own; words then picks the pair for a
 * fault, passing the decoder's findings on to pngWords. faultCode and faultText each take one half
 * of that pair, so a code and its text are kept together in one place.
 */
#include "core/ImageFault.h"

namespace glyph {

ImageFault ImageFault::fromPng(PngError error)
{
    switch (error) {
    case PngError::None:
        return {};
    case PngError::CutShort:
    case PngError::ReadFailed:
        // The PNG error is left at None here, so a PNG cut short compares equal to a DIB cut
        // short.
        return {ImageProblem::CutShort};
    case PngError::Signature:
        return {ImageProblem::BadSignature};
    case PngError::OverBudget:
        return {ImageProblem::OverBudget};
    // Any error not listed above keeps its own value beside PngDecoder, including one added to the
    // enum later.
    default:
        return {ImageProblem::PngDecoder, error};
    }
}

namespace {

// Both views point at string literals, so they stay valid after the struct is gone.
struct Words {
    std::string_view code;
    std::string_view text;
};

Words pngWords(PngError error)
{
    switch (error) {
    case PngError::Checksum:
        return {"png-crc", "its PNG data is damaged (a checksum does not match)"};
    case PngError::Chunks:
        return {"png-chunks", "its PNG chunks are not laid out as a PNG's"};
    case PngError::Header:
        return {"png-header", "its PNG header holds values no PNG has"};
    case PngError::TooLarge:
        return {"png-too-large", "its PNG is larger than the program reads"};
    case PngError::Palette:
        return {"png-palette", "its PNG palette is damaged or missing"};
    case PngError::NoImageData:
        return {"png-no-data", "its PNG holds no image data"};
    case PngError::ImageData:
        return {"png-data", "its PNG image data does not inflate to the image"};
    case PngError::Filter:
        return {"png-filter", "its PNG rows name a filter that does not exist"};
    case PngError::End:
        return {"png-end", "its PNG end chunk holds data"};
    // Errors that fromPng turns into general problems do not get here through it; a fault built by
    // hand with PngDecoder alone does.
    default:
        return {"png", "its PNG cannot be decoded"};
    }
}

Words words(ImageFault fault)
{
    switch (fault.problem) {
    case ImageProblem::None:
        return {"-", "it can be shown"};
    case ImageProblem::Missing:
        return {"missing", "the image is not in the file"};
    case ImageProblem::CutShort:
        return {"cut-short", "its data is cut short"};
    case ImageProblem::BadSignature:
        return {"bad-signature", "its PNG signature is damaged"};
    case ImageProblem::NotAnImage:
        return {"not-an-image", "it is not in an image format the program reads"};
    case ImageProblem::OverBudget:
        return {"over-budget", "it lies past the file's work budget"};
    case ImageProblem::PngDecoder:
        return pngWords(fault.png);
    }
    // Reached only if the value is none of the enumerators, as every one of them returns above.
    return {"-", ""};
}

} // namespace

std::string_view faultCode(ImageFault fault)
{
    return words(fault).code;
}

std::string_view faultText(ImageFault fault)
{
    return words(fault).text;
}

} // namespace glyph
