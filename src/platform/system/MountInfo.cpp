/*
 * Turns mount table text into entries, then reduces those to the volumes worth listing. The work
 * is driven by volumesFromMountInfo: it keys the parsed entries by mount point, drops pseudo
 * mounts and those that are not directories, and has the rest classified and labelled with the
 * help of the probe. The network test comes before every probe call, so a network mount is listed
 * without the probe being asked about it.
 */
#include "platform/system/MountInfo.h"

#include <QList>
#include <algorithm>
#include <map>

namespace glyph {

namespace {

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

bool isUnder(const QByteArray& path, const char* top)
{
    // The match must end at a path boundary: "/run" covers "/run" and "/run/user", but not
    // "/runtime".
    const QByteArrayView prefix(top);
    return path.startsWith(prefix)
           && (path.size() == prefix.size() || path.at(prefix.size()) == '/');
}

VolumeKind kindOf(const MountInfoEntry& entry, const VolumeProbe& probe)
{
    if (isNetworkFileSystem(entry.fsType))
        return VolumeKind::Network;
    // Tested before the probe is asked, so a disc in a drive that also counts as removable is
    // still Optical.
    if (entry.fsType == "iso9660" || entry.fsType == "udf" || entry.source.startsWith("/dev/sr"))
        return VolumeKind::Optical;
    return probe.isRemovable(entry) ? VolumeKind::Removable : VolumeKind::Fixed;
}

} // namespace

QByteArray decodeMountInfoField(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs all three digits inside the field; anything shorter is copied as it
        // stands. For "\040" the digits give 0 + (4 << 3) + 0 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1])
            && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            out.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3)
                            | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

std::vector<MountInfoEntry> parseMountInfo(QByteArrayView text)
{
    // "id parent major:minor root mount-point options [optional fields...] - type source
    // super-options"
    std::vector<MountInfoEntry> entries;
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The search starts after the six fixed fields, so a "-" among them is not taken for the
        // separator. Without optional fields it is found at index 6 itself, with the type at 7 and
        // the source at 8.
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        if (fields.size() < 6 || dash < 0 || dash + 2 >= fields.size())
            continue;
        const QList<QByteArray> device = fields[2].split(':');
        bool majorOk = false, minorOk = false;
        MountInfoEntry entry;
        if (device.size() == 2) {
            entry.major = device[0].toUInt(&majorOk);
            entry.minor = device[1].toUInt(&minorOk);
        }
        if (!majorOk || !minorOk || !fields[4].startsWith('/'))
            continue;
        // Decoding has to wait until the line is split, because a decoded blank would cut the path
        // in two.
        entry.mountPoint = decodeMountInfoField(fields[4]);
        entry.fsType = fields[dash + 1];
        entry.source = decodeMountInfoField(fields[dash + 2]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool isNetworkFileSystem(const QByteArray& fsType)
{
    static const QByteArrayView network[] = {
        "nfs",        "nfs4",        "cifs",        "smb3",  "smbfs",     "sshfs",
        "fuse.sshfs", "9p",          "afs",         "ceph",  "glusterfs", "fuse.glusterfs",
        "davfs",      "fuse.davfs2", "fuse.rclone", "ncpfs", "coda",
    };
    return std::find(std::begin(network), std::end(network), fsType) != std::end(network);
}

bool isPseudoMount(const MountInfoEntry& entry)
{
    static const QByteArrayView pseudo[] = {
        "proc",     "sysfs",      "cgroup",    "cgroup2",         "devpts",      "devtmpfs",
        "mqueue",   "securityfs", "debugfs",   "tracefs",         "pstore",      "bpf",
        "configfs", "fusectl",    "hugetlbfs", "autofs",          "binfmt_misc", "nsfs",
        "efivarfs", "rpc_pipefs", "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal",
    };
    if (std::find(std::begin(pseudo), std::end(pseudo), entry.fsType) != std::end(pseudo))
        return true;
    // Memory file systems where the system keeps its runtime state (a /tmp in memory stays).
    if (entry.fsType == "tmpfs" || entry.fsType == "ramfs") {
        for (const char* top : {"/run", "/dev", "/sys", "/proc", "/var/run", "/var/lock"}) {
            if (isUnder(entry.mountPoint, top))
                return true;
        }
    }
    return false;
}

std::vector<MountedVolume> volumesFromMountInfo(QByteArrayView text, const VolumeProbe& probe)
{
    std::map<QByteArray, MountInfoEntry> byPath; // a later mount on a path hides the earlier one
    // The key is copied into the map before the assignment moves the entry's contents away.
    for (MountInfoEntry& entry : parseMountInfo(text))
        byPath[entry.mountPoint] = std::move(entry);

    std::vector<MountedVolume> volumes;
    for (const auto& [path, entry] : byPath) {
        const bool network = isNetworkFileSystem(entry.fsType);
        // Filtering comes after hiding, so a pseudo mount on top of a real one removes that path
        // from the list, while a real one mounted over autofs stays.
        if (isPseudoMount(entry) || (!network && !probe.isDirectory(path)))
            continue;
        volumes.push_back({path, kindOf(entry, probe), network ? QString() : probe.label(entry)});
    }
    // std::map keeps byte order, where "/" comes before every other absolute path.
    return volumes;
}

} // namespace glyph
