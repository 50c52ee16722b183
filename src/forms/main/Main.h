#pragma once
// The main window: the file browser on the left, the large-icon and small-icon catalogue views,
// the status line, the menus and the commands.

#include "platform/shell/StoredIcon.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TListView.h"
#include "ui_Main.h"

#include <QByteArray>
#include <QPointer>
#include <memory>
#include <optional>

namespace glyph {
class IconRenderer;
}

class TIconGallery;
class TImageList;
class TSaveDialog;
class QMenu;
class QAction;

// The components that the layout data declares (ListView1, StatusBar1, the menus and their
// actions, the browser) are the public members inherited from Ui::TForm1.
class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Empties both views and image lists, writes the status line, and lists every icon of the
    // file at 32 x 32 and 16 x 16, numbered from 1. The path goes to the extraction as it is.
    void LoadIconsFromFile(const QByteArray& path);
    // What the views' sharper images have cost since the last load (null before the first
    // file with icons).
    std::weak_ptr<glyph::IconRenderer> sharperImages() const { return sharperImages_; }

    void Dispatch(TMessage& message) override;

    // The components that a layout file cannot hold, built by the constructor.
    TImageList* ImageList1 = nullptr;
    TImageList* ImageList2 = nullptr;
    QAction* N1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N5 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;

public slots:
    void FormCreate();
    void FileListBox1Change();
    void Exit1Click();
    void About1Click();
    void Copy1Click();
    void Edit1Click();
    void ListView1MouseUp(QObject* Sender, TMouseButton Button, Qt::KeyboardModifiers Shift, int X,
                          int Y);
    void ListView2MouseUp(QObject* Sender, TMouseButton Button, Qt::KeyboardModifiers Shift, int X,
                          int Y);
    void SaveAsBitmap1Click();
    void File1Click();
    void SaveAsIcon1Click();
    void FormShow();
    void FolderIcons1Click();

    // The icon as the file holds it (beside the 32 x 32 and 16 x 16 images of the views): its
    // details window, its largest image saved as PNG, its group saved as stored; the File menu's
    // items follow the save commands' availability; Enter or a double click on an icon opens its
    // details; dragging an icon out of a view drops a PNG file of its largest image.
    void FileIconCommandsOpen();
    void Details1Click();
    void SaveAsPng1Click();
    void SaveOriginal1Click();
    void ListViewActivated();
    void ListViewStartDrag(QObject* Sender);

public:
    bool HasSelectedIcon() const;
    void CopyIconToClipboard(TListView* view);

    // Shows icon `icon` (from 0) of the file at `path` as if the user had walked to it: the
    // directory list opens the file's folder, the file list selects the file (which loads it, or
    // the file is loaded as a dropped one when the list does not hold it), and the large-icon
    // view selects the icon and takes the focus. Raises EInOutError when the folder cannot be
    // entered.
    void showFileIcon(const QByteArray& path, int icon);
    // The folder gallery, while it is open.
    TIconGallery* gallery() const;

private:
    void WMDropFiles(TMessage& message);
    void copyShortcutPressed();
    void openContextMenu(TListView* view, TMouseButton button, int x, int y);
    TListView* focusedView() const;
    // Proposes the selected item's number in the save dialog; the focused view when the user
    // confirmed a name, else null.
    TListView* askSaveName(const QString& defaultExt, const QString& filter);
    // Gives both image lists the file's icons at any size, for screens of a higher ratio.
    void attachSharperImages(const QByteArray& file, int n);
    std::weak_ptr<glyph::IconRenderer> sharperImages_;

    // The file the views show and its state at the load, for reading its icons again.
    struct LoadedFile {
        QByteArray path;
        std::optional<glyph::FileIdentity> identity;
    };
    std::optional<LoadedFile> loaded_;
    // Icon `image` of the loaded file, to be read from it again; raises when no file is loaded.
    glyph::IconLocation loadedIcon(int image) const;
    // The focused view's selected icon, when there is one.
    std::optional<glyph::IconLocation> selectedIcon() const;
    // Proposes `name` in the save dialog with the filter; true when the user confirmed a name.
    bool askIconSaveName(const QString& name, const QString& defaultExt, const QString& filter);
    QPointer<TIconGallery> gallery_;
};

// The one main window of the run, and the About box it shows.
extern TForm1* Form1;
class TAboutBox;
extern TAboutBox* AboutBox;
