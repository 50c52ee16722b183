#include "platform/vcl/SafeFileWriter.h"

#include "platform/vcl/Exceptions.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

// On a full disk Qt 6.4 accepts a small write() into its buffer, fails the flush() with ENOSPC,
// and commit() would still rename the empty temporary over the target: check every step.
void writeAndCommit(QSaveFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size() || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        throw EWriteError();
    }
    if (!file.commit())
        throw EWriteError();
}

bool writableInPlace(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isWritable();
}

} // namespace

void WriteFileSafely(const QString& path, const std::function<QByteArray()>& build)
{
    const QString fullPath = QFileInfo(path).absoluteFilePath();

    QSaveFile beside(path);
    beside.setDirectWriteFallback(false);
    if (beside.open(QIODevice::WriteOnly)) {
        // An exception from build() leaves through ~QSaveFile, which removes the temporary.
        writeAndCommit(beside, build());
        return;
    }

    // QSaveFile refuses an existing file that may not be written and a directory; a folder that
    // refuses the temporary leaves writing in place, if the file itself allows it.
    if (!writableInPlace(path))
        throw EFCreateError(fullPath);
    // Built before the file is opened: opening it in place truncates it.
    const QByteArray bytes = build();
    QSaveFile inPlace(path);
    inPlace.setDirectWriteFallback(true);
    if (!inPlace.open(QIODevice::WriteOnly))
        throw EFCreateError(fullPath);
    writeAndCommit(inPlace, bytes);
}
