#pragma once
// The mounted volumes the drive list offers, through one small interface so that tests can hand
// the drive list a table of their own.

#include <QByteArray>
#include <QString>
#include <vector>

namespace glyph {

enum class VolumeKind { Removable, Fixed, Network, Optical };

struct MountedVolume {
    QByteArray path; // mount point, the file system's bytes
    VolumeKind kind = VolumeKind::Fixed;
    QString label; // empty when the volume has none
};

class MountTable {
public:
    virtual ~MountTable() = default;
    // "/" first, then the others by path; each mount path once.
    virtual std::vector<MountedVolume> volumes() const = 0;
};

// This process's mounts, read from /proc/self/mountinfo at each call. Never calls statvfs (which
// hangs on a dead network mount) and never touches a network file system.
class SystemMountTable : public MountTable {
public:
    std::vector<MountedVolume> volumes() const override;
};

} // namespace glyph
