#pragma once
// Reading back what a test's program wrote: a file's bytes and a folder's entries.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace files {

// The file's bytes; "unreadable" when it cannot be read, so that a missing file never compares
// equal to an empty expectation.
inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

// The names in `folder` (files and folders, no dot entries), sorted by name.
inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace files
