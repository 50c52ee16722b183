/*
 * Keeps the shown volume and the directory list in step both ways. With a directory list attached,
 * a choice only asks that list to move; its change signal comes back to `follow`, which settles
 * the volume in force and remembers the directory for it. Entry numbers are positions in
 * `volumes_`, so `reload` rebuilds both together.
 */
#include "platform/vcl/TDriveComboBox.h"

#include "platform/system/FileNameText.h"
#include "platform/system/PathBytes.h"
#include "platform/vcl/BrowserGlyphs.h"
#include "platform/vcl/HandlerGuard.h"

TDriveComboBox::TDriveComboBox(QWidget* parent)
    : QComboBox(parent), table_(std::make_unique<glyph::SystemMountTable>())
{
    setEditable(false);
    // activated: the user's choice by mouse, key or wheel, never a change made in code.
    connect(this, &QComboBox::activated, this,
            [this](int index) { glyph::guarded([&] { chooseVolume(index); }); });
    reload();
}

void TDriveComboBox::setMountTable(std::unique_ptr<glyph::MountTable> table)
{
    table_ = std::move(table);
    reload();
}

void TDriveComboBox::setDirList(TDirectoryListBox* dirList)
{
    // Otherwise the former list would go on driving this box.
    disconnect(following_);
    dirList_ = dirList;
    if (!dirList_)
        return;
    following_ =
        connect(dirList_, &TDirectoryListBox::directoryChanged, this, &TDriveComboBox::follow);
    follow(dirList_->Directory());
}

void TDriveComboBox::chooseVolume(int index)
{
    if (index < 0 || size_t(index) >= volumes_.size())
        return;
    setCurrentIndex(index);
    const QByteArray& mountPath = volumes_[size_t(index)].path;
    // Compared with the volume in force, not the one shown: after a failed move the two differ,
    // and choosing the shown volume again retries the move.
    if (mountPath == inForce_)
        return;
    if (!dirList_) {
        inForce_ = mountPath;
        return;
    }
    const auto last = lastDirectory_.find(mountPath);
    dirList_->setDirectory(last != lastDirectory_.end() ? last->second : mountPath);
}

void TDriveComboBox::showPopup()
{
    // Copied before `reload` replaces `volumes_`. Restoring by path keeps the shown entry even if
    // its position changed or it is not the volume in force.
    const QByteArray shown =
        currentIndex() >= 0 ? volumes_[size_t(currentIndex())].path : QByteArray();
    reload();
    if (const int index = indexOfPath(shown); index >= 0)
        setCurrentIndex(index);
    QComboBox::showPopup();
}

void TDriveComboBox::reload()
{
    volumes_ = table_->volumes();
    clear();
    for (const glyph::MountedVolume& volume : volumes_) {
        QString text = glyph::fileNameText(volume.path);
        if (!volume.label.isEmpty())
            text += QStringLiteral(" [%1]").arg(volume.label);
        addItem(glyph::volumeGlyph(volume.kind), text);
    }
    if (dirList_)
        follow(dirList_->Directory());
    else
        setCurrentIndex(indexOfPath(inForce_));
}

void TDriveComboBox::follow(const QByteArray& directory)
{
    const int index = volumeHolding(directory);
    inForce_ = index >= 0 ? volumes_[size_t(index)].path : QByteArray();
    if (index >= 0)
        lastDirectory_[inForce_] = directory;
    setCurrentIndex(index);
}

int TDriveComboBox::volumeHolding(const QByteArray& directory) const
{
    int best = -1;
    for (size_t i = 0; i < volumes_.size(); ++i) {
        // For "/media/usb/music" both "/" and "/media/usb" match, and the longer wins. Of two
        // entries with the same path, the first stays.
        if (glyph::isPathPrefix(volumes_[i].path, directory)
            && (best < 0 || volumes_[i].path.size() > volumes_[size_t(best)].path.size()))
            best = int(i);
    }
    return best;
}

int TDriveComboBox::indexOfPath(const QByteArray& path) const
{
    for (size_t i = 0; i < volumes_.size(); ++i) {
        if (volumes_[i].path == path)
            return int(i);
    }
    return -1;
}
