#pragma once
// Paths as the file system's bytes. The separator is "/" only; backslash and colon are ordinary
// characters of a name.

#include <QByteArray>

namespace glyph {

// The process's current directory, or an empty array when it cannot be told.
QByteArray currentDirectory();

// Makes `path` the process's current directory; raises EInOutError, naming it, when it cannot.
void changeDirectory(const QByteArray& path);

// An absolute path without empty or "." components and without a trailing "/" (except "/"
// itself); ".." takes back the component before it. A relative path starts at the current
// directory.
QByteArray absolutePath(const QByteArray& path);

// `directory` and `name` joined with exactly one "/".
QByteArray joinPath(const QByteArray& directory, const QByteArray& name);

// Whether `prefix` names `path` itself or a directory above it, by whole components: "/home" is
// a prefix of "/home/a" but not of "/homework".
bool isPathPrefix(const QByteArray& prefix, const QByteArray& path);

} // namespace glyph
