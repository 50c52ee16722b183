// The mount table: mountinfo text turned into volumes (escapes, pseudo file systems left out, each
// mount path once, "/" first, kinds and labels, network file systems never probed), and the
// system's own table on this machine.

#include "platform/system/MountInfo.h"

#include <QSet>
#include <QTest>
#include <map>

namespace {

// Answers from fixed sets and remembers which mount points it was asked about.
class FakeProbe : public glyph::VolumeProbe {
public:
    // Mutable because the overrides are const yet must record each query. The test reads it
    // afterwards to learn which mount points were touched.
    mutable QSet<QByteArray> asked;

    bool isDirectory(const QByteArray& path) const override
    {
        // Recorded here too, so even a plain directory check on a network mount would show up in
        // the set.
        asked << path;
        // Stands for a file bind-mounted over another file. Answering false for this one path must
        // drop the sample's 8:2 entry for it from the volumes, since a browser cannot open it as a
        // folder.
        return path != "/etc/resolv.conf";
    }
    QString label(const glyph::MountInfoEntry& entry) const override
    {
        asked << entry.mountPoint;
        // Keys are "major:minor", as in the third mountinfo field. 0:40, the nfs4 mount, has a
        // label here on purpose: the expected text for /mnt/nas has empty brackets, so a label
        // lookup would also show in the result.
        const std::map<QByteArray, QString> labels{
            {"8:1", "ROOT"}, {"8:3", "HOME"}, {"8:17", "MY STICK"}, {"0:40", "NAS"}};
        const auto found =
            labels.find(QByteArray::number(entry.major) + ':' + QByteArray::number(entry.minor));
        return found == labels.end() ? QString() : found->second;
    }
    bool isRemovable(const glyph::MountInfoEntry& entry) const override
    {
        asked << entry.mountPoint;
        // 8:17 and 8:33 are removable while 8:1 and 8:3 on the same major stay fixed. The optical
        // drives (11:0 and 11:1) get false here, so their expected kind cannot come from this
        // answer.
        return entry.major == 8 && (entry.minor == 17 || entry.minor == 33);
    }
};

// The doubled backslashes leave a literal \040 or \134 in the text, as the kernel writes them.
// /home appears for 8:2 and then 8:3, and only 8:3 has a label, so "HOME" proves which mount won.
// The last three lines are malformed, relative and empty, and must be skipped without disturbing
// the others.
const char SampleMountInfo[] =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:5 / /proc rw,nosuid - proc proc rw\n"
    "24 22 0:20 / /sys rw - sysfs sysfs rw\n"
    "25 22 0:21 / /run rw shared:2 - tmpfs tmpfs rw,mode=755\n"
    "26 25 0:22 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "27 22 8:17 / /media/user/MY\\040STICK rw shared:5 master:3 - vfat /dev/sdb1 rw\n"
    "28 22 0:40 / /mnt/nas rw - nfs4 server:/export rw\n"
    "29 22 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "30 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
    "31 22 8:2 /etc/hosts /etc/resolv.conf rw - ext4 /dev/sda2 rw\n"
    "32 22 8:3 / /home rw - ext4 /dev/sda3 rw\n"
    "33 22 0:31 / /tmp rw - tmpfs tmpfs rw\n"
    "34 24 0:32 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "35 22 0:33 / /dev/shm rw - tmpfs tmpfs rw\n"
    "36 22 0:34 / /mnt/ssh\\134fs rw - fuse.sshfs user@host: rw\n"
    "37 22 8:33 / /media/usb rw - ext4 /dev/sdc1 rw\n"
    "38 22 0:35 / /dev/mqueue rw - mqueue mqueue rw\n"
    "39 22 0:36 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
    "40 22 11:1 / /media/dvd ro - udf /dev/sr1 ro\n"
    "not a mount line\n"
    "41 22 8:4 / relative rw - ext4 /dev/sda4 rw\n"
    "\n";

QString describe(const glyph::MountedVolume& volume)
{
    // Indexed by the numeric value of the volume's kind, so the order of these words must follow
    // the order of the enumerators.
    static const char* const kinds[] = {"removable", "fixed", "network", "optical"};
    // One call with three arguments substitutes in a single pass, so a "%2" inside a path or label
    // would not be taken for a placeholder.
    return QStringLiteral("%1 %2 [%3]")
        .arg(QString::fromUtf8(volume.path), QLatin1String(kinds[int(volume.kind)]), volume.label);
}

} // namespace

class MountInfoTest : public QObject {
    Q_OBJECT

private slots:
    void volumes();
    void fieldEscapes_data();
    void fieldEscapes();
    void systemTable();
};

void MountInfoTest::volumes()
{
    FakeProbe probe;
    QStringList described;
    for (const glyph::MountedVolume& volume : glyph::volumesFromMountInfo(SampleMountInfo, probe))
        described << describe(volume);
    // The whole list is compared in order, so a pseudo file system that slips through, a missing
    // volume or a wrong sort position fails here.
    QCOMPARE(described, (QStringList{
                            "/ fixed [ROOT]",
                            "/home fixed [HOME]", // mounted twice: the later mount, once
                            "/media/cdrom optical []",
                            "/media/dvd optical []",
                            "/media/usb removable []",
                            "/media/user/MY STICK removable [MY STICK]",
                            "/mnt/nas network []", // never asked for its label
                            "/mnt/ssh\\fs network []",
                            "/tmp fixed []",
                        }));
    // The set holds decoded paths, so the sshfs mount is looked up below with a single backslash,
    // not with the escape \134.
    QVERIFY(!probe.asked.contains("/mnt/nas"));
    QVERIFY(!probe.asked.contains("/mnt/ssh\\fs"));
}

void MountInfoTest::fieldEscapes_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("decoded");

    QTest::newRow("blank") << QByteArray("/media/a\\040b") << QByteArray("/media/a b");
    QTest::newRow("tab and newline") << QByteArray("/x\\011y\\012z") << QByteArray("/x\ty\nz");
    QTest::newRow("backslash") << QByteArray("/a\\134b") << QByteArray("/a\\b");
    // Only two digits follow the backslash before the field ends, so there is no full three-digit
    // escape to decode.
    QTest::newRow("incomplete escape kept") << QByteArray("/a\\04") << QByteArray("/a\\04");
    // Three digits follow, but 8 and 9 are not octal.
    QTest::newRow("not octal kept") << QByteArray("/a\\089") << QByteArray("/a\\089");
    // The second byte, 0x5C, is the backslash code, here the trail byte of a Shift-JIS character.
    // The bytes after it are not octal digits, so nothing may be decoded.
    QTest::newRow("multibyte bytes untouched") << QByteArray("/\x95\x5C\x8E\xA6") << QByteArray("/\x95\x5C\x8E\xA6");
    // clang-format on
}

void MountInfoTest::fieldEscapes()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, decoded);
    QCOMPARE(glyph::decodeMountInfoField(field), decoded);
}

// Checks only what holds on any machine with a mounted root, because the actual volumes differ
// from one system to the next.
void MountInfoTest::systemTable()
{
    const std::vector<glyph::MountedVolume> volumes = glyph::SystemMountTable().volumes();
    QVERIFY(!volumes.empty());
    QCOMPARE(volumes.front().path, QByteArray("/"));
    QSet<QByteArray> seen;
    for (size_t i = 0; i < volumes.size(); ++i) {
        const QByteArray& path = volumes[i].path;
        QVERIFY2(!seen.contains(path), path.constData());
        seen << path;
        // Strictly ascending byte order between neighbours; "/" comes first because it is a prefix
        // of every other absolute path.
        if (i > 0)
            QVERIFY(volumes[i - 1].path < path);
        for (const char* pseudo :
             {"/proc", "/sys", "/dev", "/dev/pts", "/dev/shm", "/sys/fs/cgroup"})
            QVERIFY2(path != pseudo, path.constData());
    }
}

QTEST_MAIN(MountInfoTest)
#include "MountInfoTest.moc"
