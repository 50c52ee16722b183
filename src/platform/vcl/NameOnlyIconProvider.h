#pragma once
// Icons and type names for the save dialog's files, told by their names alone. Qt's own provider
// reads the start of every regular file the dialog lists or completes to guess its type: a file
// that blocks when read (/proc/kmsg, as root, waits for the kernel's next message) froze the
// dialog while the user typed its folder's path. This one opens nothing: folders are folders, a
// regular file's type comes from its name, and anything else (a device, a FIFO, a socket) is an
// unknown file.

#include <QFileIconProvider>
#include <QMimeDatabase>

namespace glyph {

class NameOnlyIconProvider : public QFileIconProvider {
public:
    NameOnlyIconProvider();

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeDatabase mimeTypes_;
};

} // namespace glyph
