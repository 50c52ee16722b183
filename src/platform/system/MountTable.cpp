#include "platform/system/MountTable.h"

#include "platform/system/DirectoryReader.h"
#include "platform/system/FileNameText.h"
#include "platform/system/MountInfo.h"

#include <QFile>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace glyph {

namespace {

// udev writes unsafe characters of a label as "\xHH".
QByteArray decodeUdevEscapes(const QByteArray& name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        bool ok = false;
        const int value = name.mid(i + 2, 2).toInt(&ok, 16);
        if (name.at(i) == '\\' && i + 3 < name.size() && name.at(i + 1) == 'x' && ok) {
            out.append(char(value));
            i += 3;
        } else {
            out.append(name.at(i));
        }
    }
    return out;
}

QByteArray readSmallFile(const QByteArray& path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

class SystemVolumeProbe : public VolumeProbe {
public:
    SystemVolumeProbe()
    {
        // /dev/disk/by-label holds one link per labelled device, named by the label.
        try {
            DirectoryReader reader("/dev/disk/by-label");
            while (reader.next()) {
                struct stat st {};
                const QByteArray link = "/dev/disk/by-label/" + reader.name();
                if (::stat(link.constData(), &st) == 0 && S_ISBLK(st.st_mode))
                    labels_[st.st_rdev] = fileNameText(decodeUdevEscapes(reader.name()));
            }
        } catch (const std::exception&) {
            // No labels on this system (e.g. no udev in a container).
        }
    }

    bool isDirectory(const QByteArray& path) const override
    {
        struct stat st {};
        return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    QString label(const MountInfoEntry& entry) const override
    {
        const auto found = labels_.find(blockDevice(entry));
        return found == labels_.end() ? QString() : found->second;
    }

    bool isRemovable(const MountInfoEntry& entry) const override
    {
        const dev_t device = blockDevice(entry);
        if (device == 0)
            return false;
        // A partition's own folder has no "removable"; its disk's folder (the parent) does.
        const QByteArray folder = "/sys/dev/block/" + QByteArray::number(major(device)) + ':'
                                  + QByteArray::number(minor(device));
        QByteArray flag = readSmallFile(folder + "/removable");
        if (flag.isEmpty())
            flag = readSmallFile(folder + "/../removable");
        return flag.trimmed() == "1";
    }

private:
    // The block device behind a mount: the table's device number, or for file systems that
    // report an anonymous one (btrfs) the device node named as the source.
    static dev_t blockDevice(const MountInfoEntry& entry)
    {
        if (entry.major != 0)
            return makedev(entry.major, entry.minor);
        struct stat st {};
        if (entry.source.startsWith("/dev/") && ::stat(entry.source.constData(), &st) == 0
            && S_ISBLK(st.st_mode))
            return st.st_rdev;
        return 0;
    }

    std::map<dev_t, QString> labels_;
};

} // namespace

std::vector<MountedVolume> SystemMountTable::volumes() const
{
    const QByteArray text = readSmallFile("/proc/self/mountinfo");
    return volumesFromMountInfo(text, SystemVolumeProbe());
}

} // namespace glyph
