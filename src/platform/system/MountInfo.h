#pragma once
// Turning the text of /proc/<pid>/mountinfo into the volumes the drive list offers.

#include "platform/system/MountTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace glyph {

struct MountInfoEntry {
    unsigned major = 0;
    unsigned minor = 0;
    QByteArray mountPoint; // escapes decoded
    QByteArray fsType;
    QByteArray source; // escapes decoded
};

// One entry per well-formed line, in the table's order (the order of mounting).
std::vector<MountInfoEntry> parseMountInfo(QByteArrayView text);

// Decodes the kernel's "\ooo" octal escapes (blank, tab, newline, backslash) of a mountinfo field.
QByteArray decodeMountInfoField(QByteArrayView field);

bool isNetworkFileSystem(const QByteArray& fsType);
// Kernel interfaces and runtime scratch space rather than a place for the user's files.
bool isPseudoMount(const MountInfoEntry& entry);

// What the file system is asked about a mount. Never asked about a network file system.
class VolumeProbe {
public:
    virtual ~VolumeProbe() = default;
    virtual bool isDirectory(const QByteArray& path) const = 0;
    virtual QString label(const MountInfoEntry& entry) const = 0;
    virtual bool isRemovable(const MountInfoEntry& entry) const = 0;
};

// Real file systems whose mount point is a directory, each mount path once (the last mount on a
// path hides the earlier ones), "/" first and the others by path.
std::vector<MountedVolume> volumesFromMountInfo(QByteArrayView text, const VolumeProbe& probe);

} // namespace glyph
