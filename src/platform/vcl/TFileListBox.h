#pragma once
// The file list: the names in one directory that fit the mask, one text line each, one of them
// selectable. Names stay the file system's bytes; FileName gives the selected one's full path.
// A name that its line cuts shows whole as the line's tooltip.
//
// The list is read for the first time when the widget is first shown. Qt shows a window's child
// widgets before it sends the window its own show event, so a form finds the list filled in its
// own show handler.

#include "platform/vcl/FileNameListModel.h"

#include <QByteArray>
#include <QListView>
#include <QString>
#include <functional>

class TFileListBox : public QListView {
    Q_OBJECT
    Q_PROPERTY(QString Mask READ Mask WRITE setMask)
    Q_PROPERTY(QByteArray Directory READ Directory WRITE setDirectory)
    Q_PROPERTY(TFileType FileType READ FileType WRITE setFileType)

public:
    // What is listed. ftNormal, ftArchive or ftReadOnly: regular files (and links to them);
    // ftHidden: names starting with "."; ftDirectory: directories, shown as "[name]". Nothing is
    // a system file or a volume ID here.
    enum TFileAttr {
        ftReadOnly = 0x01,
        ftHidden = 0x02,
        ftSystem = 0x04,
        ftVolumeID = 0x08,
        ftDirectory = 0x10,
        ftArchive = 0x20,
        ftNormal = 0x80,
    };
    Q_DECLARE_FLAGS(TFileType, TFileAttr)
    Q_FLAG(TFileType)

    explicit TFileListBox(QWidget* parent = nullptr);

    // ";"-separated wildcard patterns (see WildcardMask); "*.*" at first.
    QString Mask() const { return mask_; }
    void setMask(const QString& mask);
    // The directory listed (absolute); the process's current directory at first.
    QByteArray Directory() const { return directory_; }
    void setDirectory(const QByteArray& directory);
    TFileType FileType() const { return fileType_; }
    void setFileType(TFileType fileType);

    // The directory and the selected name joined by one "/"; empty when nothing is selected.
    QByteArray FileName() const;
    int ItemIndex() const { return itemIndex_; }
    // Selects the line of the name `name` (bytes), as a click on it does (raising OnChange when
    // it was not the line selected); false when no line has that name.
    bool selectFileName(const QByteArray& name);
    int Count() const { return model_->rowCount(); }

    // Reads the directory again now: makes it the process's current directory, lists the names,
    // clears the selection and raises OnChange. Raises EInOutError (and changes nothing) when the
    // directory cannot be entered or listed. Setters that change something do this once the
    // widget has been shown.
    void ReadFileNames();

    // Tests watch a reading: called after each name is taken, with its position.
    void setEntryObserverForTesting(std::function<void(int)> observer)
    {
        observer_ = std::move(observer);
    }

signals:
    // The list was read again, or the user moved the selection to another line.
    void OnChange();

protected:
    void showEvent(QShowEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool viewportEvent(QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    // Takes the new settings; once the widget has been shown, by reading with them.
    void change(const QByteArray& directory, const QString& mask, TFileType fileType);
    void read(const QByteArray& directory, const QString& mask, TFileType fileType);
    // Whether the line shows less than its whole name (the list's visible width cuts it).
    bool lineCutsName(const QModelIndex& index) const;

    glyph::FileNameListModel* model_;
    QByteArray directory_;
    QString mask_ = QStringLiteral("*.*");
    TFileType fileType_ = ftNormal;
    bool created_ = false;
    int itemIndex_ = -1;
    std::function<void(int)> observer_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFileListBox::TFileType)
