#include "platform/shell/IconDrag.h"

#include "platform/system/Exceptions.h"
#include "platform/system/SafeFileWriter.h"

#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace glyph {

namespace {

// The program's folder for dragged files: private to the user (made by mkdtemp), removed with
// everything in it when the program ends. Each drag gets a folder of its own inside it, so that a
// file a drop target has not read yet is never overwritten by a later drag of the same name.
QString newDragFolder()
{
    static std::unique_ptr<QTemporaryDir> root;
    static unsigned drags = 0;
    if (!root || !root->isValid())
        root = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                               + QStringLiteral("/glyphbrowser-drag-XXXXXX"));
    const QString folder = root->filePath(QString::number(++drags));
    if (!root->isValid() || !QDir().mkdir(folder))
        throw EFCreateError(folder);
    return folder;
}

} // namespace

void dragIconOut(QObject* source, const IconLocation& icon, const QPixmap& picture)
{
    const QByteArray png = StoredIcon(icon).largestImagePng();
    const QString path =
        newDragFolder() + QLatin1Char('/') + offeredName(icon, QStringLiteral(".png"));
    writeFileSafely(path, [&] { return png; });

    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(path)});
    mime->setData(QStringLiteral("image/png"), png);
    // The drag owns the data; Qt deletes the drag once it has ended (its source, its parent,
    // would at the latest).
    auto* drag = new QDrag(source);
    drag->setMimeData(mime.release());
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(QPoint(picture.width(), picture.height()) / 2);
    }
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace glyph
