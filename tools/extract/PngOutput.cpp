#include "tools/extract/PngOutput.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

bool ensureDirectory(const std::string& dir, std::string& error)
{
    if (::mkdir(dir.c_str(), 0777) == 0)
        return true;
    struct stat st {};
    if (errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    error = "cannot create directory " + dir + ": " +
            (errno == EEXIST ? std::string("not a directory") : std::strerror(errno));
    return false;
}

bool writePng(const QImage& image, const std::string& path, std::string& error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        error = "cannot encode " + path;
        return false;
    }
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wbe"), &std::fclose);
    if (!file || std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file.get()) != size_t(bytes.size()) ||
        std::fflush(file.get()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool writePngAtomically(const QImage& image, const std::string& path, std::string& error)
{
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    // Nothing replaces `path` unless commit() succeeds; on return without it, the temporary file
    // goes away with `file`.
    if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit())
        return true;
    error = "cannot write " + path;
    if (file.error() != QFileDevice::NoError)
        error += ": " + file.errorString().toStdString();
    return false;
}
