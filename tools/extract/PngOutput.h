#pragma once
// Writing the shown icons as PNG files (paths kept as the bytes given on the command line).

#include <QImage>

#include <string>

// Creates `dir` unless it is already a directory; false with `error` set on failure.
bool ensureDirectory(const std::string& dir, std::string& error);

// Writes `image` as a PNG file at `path`; false with `error` set on failure.
bool writePng(const QImage& image, const std::string& path, std::string& error);

// The same through a temporary file renamed over `path` once complete: a failure leaves `path` as
// it was (absent, or its old contents), never half written.
bool writePngAtomically(const QImage& image, const std::string& path, std::string& error);
