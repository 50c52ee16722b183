#pragma once
// The drive list: one entry per mounted volume ("/media/usb [MYSTICK]", or the mount path alone
// when the volume has no label), each with its kind's glyph. It shows the volume in force: the
// one whose mount path is the longest whole-component prefix of the directory list's directory.
// Choosing another volume moves the directory list to the last directory shown on that volume
// during this run, else to its mount path.

#include "platform/system/MountTable.h"
#include "platform/vcl/TDirectoryListBox.h"

#include <QByteArray>
#include <QComboBox>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

class TDriveComboBox : public QComboBox {
    Q_OBJECT

public:
    // Reads the system's mount table.
    explicit TDriveComboBox(QWidget* parent = nullptr);

    // Replaces the mount table (tests hand their own) and reads it.
    void setMountTable(std::unique_ptr<glyph::MountTable> table);

    TDirectoryListBox* DirList() const { return dirList_; }
    void setDirList(TDirectoryListBox* dirList);

    // The mount path of the volume in force (empty when no volume holds the directory).
    QByteArray volumeInForce() const { return inForce_; }
    // What choosing entry `index` does (by mouse or key): nothing for the volume in force;
    // otherwise the directory list moves. When that fails the error is raised and only the
    // drive list shows the chosen volume.
    void chooseVolume(int index);

    // The table is read again each time the list drops down (a stick may have come or gone).
    void showPopup() override;

private:
    void reload();
    void follow(const QByteArray& directory);
    int volumeHolding(const QByteArray& directory) const;
    int indexOfPath(const QByteArray& path) const;

    std::unique_ptr<glyph::MountTable> table_;
    std::vector<glyph::MountedVolume> volumes_;
    QPointer<TDirectoryListBox> dirList_;
    QMetaObject::Connection following_;
    QByteArray inForce_;
    std::map<QByteArray, QByteArray> lastDirectory_; // mount path -> last directory shown there
};
