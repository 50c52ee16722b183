#pragma once
// Writing a whole file so that a failure never loses what was there before.

#include <QByteArray>
#include <QString>
#include <functional>

namespace glyph {

// Writes the bytes that `build` returns to `path` through QSaveFile: a temporary file in the same
// folder, renamed over the target once every byte is on disk; a replaced file keeps its mode,
// group and owner. Where the folder refuses new files (or the new file cannot take the old one's
// group or owner) but the existing file may be written, the file is written in place instead,
// with its old bytes kept in memory and written back if the new ones fail.
//
// A file without write permission bits is refused, also for root. The file is opened (or found
// writable in place) before `build` runs, so that EFCreateError (with the full path) comes first;
// an exception from `build` then passes through and leaves nothing behind. A failed write, flush
// or commit raises EWriteError. On every failure an existing file keeps its contents.
void writeFileSafely(const QString& path, const std::function<QByteArray()>& build);

} // namespace glyph
