/*
 * Handles paths as raw bytes; apart from reading or changing the working directory it works on the
 * text alone, so links are not resolved and a path need not exist.
 */
#include "platform/system/PathBytes.h"

#include "platform/system/Exceptions.h"
#include "platform/system/SystemErrorText.h"

#include <QList>
#include <cerrno>
#include <climits>
#include <unistd.h>

namespace glyph {

QByteArray currentDirectory()
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    if (!::getcwd(buffer.data(), size_t(buffer.size())))
        return {};
    // The buffer starts uninitialized, so it is cut at the terminator that getcwd wrote.
    buffer.truncate(qsizetype(qstrlen(buffer.constData())));
    return buffer;
}

void changeDirectory(const QByteArray& path)
{
    if (::chdir(path.constData()) != 0)
        throw inOutError(FileAction::EnterFolder, path, errno);
}

QByteArray absolutePath(const QByteArray& path)
{
    QByteArray full = path;
    if (!full.startsWith('/'))
        full = currentDirectory() + '/' + path;
    QList<QByteArray> parts;
    for (const QByteArray& part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            // At the root ".." has nothing to remove and is dropped: "/a/../../b" becomes "/b".
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

QByteArray joinPath(const QByteArray& directory, const QByteArray& name)
{
    if (directory.endsWith('/'))
        return directory + name;
    return directory + '/' + name;
}

bool isPathPrefix(const QByteArray& prefix, const QByteArray& path)
{
    if (!path.startsWith(prefix))
        return false;
    // A path that starts with the prefix but differs in size is longer, so the index is in range.
    // "/a" matches "/a/b" but not "/ab".
    return prefix.endsWith('/') || path.size() == prefix.size() || path.at(prefix.size()) == '/';
}

} // namespace glyph
