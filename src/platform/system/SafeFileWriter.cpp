#include "platform/system/SafeFileWriter.h"

#include "core/FileDescriptor.h"
#include "core/InPlaceRewrite.h"
#include "platform/system/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace glyph {

namespace {

// On a full disk Qt 6.4 accepts a small write() into its buffer, fails the flush() with ENOSPC,
// and commit() would still rename the empty temporary over the target: check every step.
void writeAndCommit(QSaveFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size() || !file.flush()
        || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        throw EWriteError();
    }
    if (!file.commit())
        throw EWriteError();
}

// The existing file at the path (links followed), if there is one.
std::optional<struct stat> existingFile(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

// Gives the temporary the replaced file's owner, group and mode. False when the owner or the
// group cannot be given (only root may give a file away; others may give their own groups).
bool takeAttributes(int fd, const struct stat& old)
{
    struct stat now = {};
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid)
        && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return ::fchmod(fd, old.st_mode & 07777) == 0; // after fchown, which clears set-id bits
}

// Writes over the existing file itself, keeping its old bytes in memory and writing them back
// when the new ones fail (disk full, file size limit), so that a failure loses nothing.
void writeInPlace(const QString& path, const QString& fullPath,
                  const std::function<QByteArray()>& build)
{
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC));
    if (!file.valid())
        throw EFCreateError(fullPath);
    InPlaceRewrite rewrite(file.get());
    if (!rewrite.read())
        throw EFCreateError(fullPath);
    const QByteArray bytes = build();
    if (!rewrite.replaceWith(std::string_view(bytes.constData(), size_t(bytes.size())))
        || !file.close())
        throw EWriteError();
}

} // namespace

void writeFileSafely(const QString& path, const std::function<QByteArray()>& build)
{
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    const std::optional<struct stat> old = existingFile(path);
    // A file without write permission bits is read-only, also for root, who could write it.
    if (old && S_ISREG(old->st_mode) && (old->st_mode & 0222) == 0)
        throw EFCreateError(fullPath);

    {
        QSaveFile beside(path);
        beside.setDirectWriteFallback(false);
        if (beside.open(QIODevice::WriteOnly)) {
            // A file that is replaced keeps its owner, group and mode; where the new file cannot
            // take them, the old one is written in place instead.
            if (!old || takeAttributes(int(beside.handle()), *old)) {
                // An exception from build() leaves through ~QSaveFile, which removes the
                // temporary.
                writeAndCommit(beside, build());
                return;
            }
            beside.cancelWriting(); // ~QSaveFile removes the temporary
        }
    }

    // QSaveFile refuses an existing file that may not be written and a directory; a folder that
    // refuses the temporary leaves writing in place, if the file itself allows it.
    const QFileInfo info(path);
    if (!info.isFile() || !info.isWritable())
        throw EFCreateError(fullPath);
    writeInPlace(path, fullPath, build);
}

} // namespace glyph
