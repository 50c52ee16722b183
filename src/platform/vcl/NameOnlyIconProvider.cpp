#include "platform/vcl/NameOnlyIconProvider.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeType>

namespace glyph {

NameOnlyIconProvider::NameOnlyIconProvider()
{
    // A folder's own icon would be read from a file inside it.
    setOptions(DontUseCustomDirectoryIcons);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    // Folders and the root are told from the file system's own record of them (no file is
    // opened); everything else stands on its name.
    if (info.isDir())
        return QFileIconProvider::icon(info);
    if (!info.isFile())
        return icon(File);
    const QMimeType mime =
        mimeTypes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    const QIcon themed =
        QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    return themed.isNull() ? icon(File) : themed;
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    // Qt's own type() reads a regular file's content; for the others it only asks what they are.
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType mime =
        mimeTypes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

} // namespace glyph
