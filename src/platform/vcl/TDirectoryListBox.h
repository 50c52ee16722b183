#pragma once
// The directory list: the root "/", each folder on the way down to the current directory, and
// the current directory's own subdirectories one step deeper. A double click, or Enter, on a line
// opens its directory; a single click or an arrow key only moves the highlight.

#include "platform/vcl/BrowserGlyphs.h"
#include "platform/vcl/TFileListBox.h"

#include <QByteArray>
#include <QListWidget>
#include <QPointer>

class TDirectoryListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(QByteArray Directory READ Directory WRITE setDirectory)

public:
    // Item data: the line's directory (QByteArray) and its indentation depth (int).
    static constexpr int PathRole = Qt::UserRole;
    static constexpr int DepthRole = Qt::UserRole + 1;

    // Starts at the process's current directory.
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    QByteArray Directory() const { return directory_; }
    // Opens `directory`: it must be both enterable and listable, else EInOutError is raised and
    // nothing changes (lines, highlight, file list, process's current directory). Otherwise it
    // becomes the process's current directory, the lines are built around it and the file list
    // follows. Opening the current directory does nothing.
    void setDirectory(const QByteArray& directory);

    // The file list that shows the files of this list's directory.
    TFileListBox* FileList() const { return fileList_; }
    void setFileList(TFileListBox* fileList);

    QByteArray lineDirectory(int row) const;
    void openLine(int row);

signals:
    // After each change of Directory (the drive list follows it).
    void directoryChanged(const QByteArray& directory);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build(const QByteArray& directory,
               const std::vector<glyph::FileNameEntry>& subdirectories);

    QByteArray directory_;
    QPointer<TFileListBox> fileList_;
    glyph::CurrentFolderGlyph currentGlyph_;
};
