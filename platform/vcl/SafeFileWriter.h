#pragma once
// Writing a whole file so that a failure never loses what was there before.

#include <QByteArray>
#include <QString>
#include <functional>

// Writes the bytes that `build` returns to `path` through QSaveFile: a temporary file in the same
// folder, renamed over the target once every byte is on disk. Where the folder refuses new files
// but the existing file may be written, the file is written in place instead.
//
// The file is opened (or found writable in place) before `build` runs, so that EFCreateError
// (with the full path) comes first; an exception from `build` then passes through and leaves
// nothing behind. A failed write, flush or commit raises EWriteError. On every failure an
// existing file stays as it was, except that an in-place write that fails part-way cannot be
// undone.
void WriteFileSafely(const QString& path, const std::function<QByteArray()>& build);
