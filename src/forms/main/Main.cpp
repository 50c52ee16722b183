#include "forms/main/Main.h"

#include "forms/about/About.h"
#include "forms/details/IconDetails.h"
#include "forms/gallery/Gallery.h"
#include "forms/main/CopyShortcut.h"
#include "platform/shell/DropFiles.h"
#include "platform/shell/IconDrag.h"
#include "platform/shell/IconRenderer.h"
#include "platform/shell/IconSaving.h"
#include "platform/shell/ShellIcons.h"
#include "platform/system/FileNameText.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TDriveComboBox.h"
#include "platform/vcl/TFileListBox.h"
#include "platform/vcl/TFilterComboBox.h"
#include "platform/vcl/TIcon.h"
#include "platform/vcl/TImageList.h"
#include "platform/vcl/TSaveDialog.h"
#include "platform/vcl/TStatusBar.h"

#include <QMenu>
#include <QScopeGuard>
#include <climits>
#include <vector>

TForm1* Form1 = nullptr;
TAboutBox* AboutBox = nullptr;

namespace {

// The status line: a full-width space, the count, the counter word and the file-name part of the
// path (the bytes after the last "/", shown decoded).
QString statusLineText(int count, const QByteArray& path)
{
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return QStringLiteral("\u3000%1個のアイコン %2").arg(count).arg(glyph::fileNameText(name));
}

} // namespace

TForm1::TForm1(QWidget* parent) : TForm(parent)
{
    setupUi(this);
    // The window font; the status bar keeps the system's font.
    QFont windowFont(QStringLiteral("ＭＳ Ｐゴシック"));
    windowFont.setPixelSize(12);
    setFont(windowFont);
    StatusBar1->setFont(QApplication::font());

    // The browser's links.
    DriveComboBox1->setDirList(DirectoryListBox1);
    DirectoryListBox1->setFileList(FileListBox1);
    FilterComboBox1->setFileList(FileListBox1);

    // What the layout data cannot hold: the separators, the image lists, the context menu and the
    // save dialog.
    N1 = File1->insertSeparator(Exit1);
    N1->setObjectName(QStringLiteral("N1"));
    ImageList1 = new TImageList(this, 32, 32);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));
    ImageList2 = new TImageList(this, 16, 16);
    ImageList2->setObjectName(QStringLiteral("ImageList2"));
    ListView1->setLargeImages(ImageList1);
    ListView1->setReadOnly(true);
    ListView2->setLargeImages(ImageList2);
    ListView2->setReadOnly(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(Copy2);
    N5 = PopupMenu1->addSeparator();
    N5->setObjectName(QStringLiteral("N5"));
    PopupMenu1->addAction(SaveAsBitmap2);
    PopupMenu1->addAction(SaveAsIcon2);
    PopupMenu1->addAction(Details2);
    PopupMenu1->addAction(SaveAsPng2);
    PopupMenu1->addAction(SaveOriginal2);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing;

    new glyph::CopyShortcut(this, [this] { copyShortcutPressed(); });

    Form1 = this;
    created();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::LoadIconsFromFile(const QByteArray& path)
{
    loaded_.reset();
    ListView1->Items()->Clear();
    ListView2->Items()->Clear();
    ImageList1->Clear();
    ImageList2->Clear();

    // The extraction is given "" for an empty path, never a null pointer.
    const QByteArray file = path.isNull() ? QByteArray("") : path;
    const int n = int(ExtractIconExA(file.constData(), -1, nullptr, nullptr, 0));
    StatusBar1->setSimpleText(statusLineText(n, path));
    if (n < 1)
        return;

    std::vector<HICON> large(size_t(n), nullptr);
    std::vector<HICON> small(size_t(n), nullptr);
    TIcon icon;
    // The file's identity is taken before the extraction: a file replaced after this point is
    // never rendered into slots that show the earlier one's icons, nor read for its icons again.
    loaded_ = LoadedFile{file, glyph::FileIdentity::of(file.constData())};
    attachSharperImages(file, n);
    ExtractIconExA(file.constData(), 0, large.data(), small.data(), UINT(n));
    // Every handle passes through the one icon object, which destroys it when it receives the
    // next one. If the loop stops early, the handles it has not reached are destroyed here.
    const auto releaseUnreached = qScopeGuard([&] {
        for (std::vector<HICON>* handles : {&large, &small})
            for (HICON& h : *handles)
                if (h)
                    DestroyIcon(std::exchange(h, nullptr));
    });

    for (int i = 0; i < n; ++i) {
        icon.setHandle(std::exchange(large.at(size_t(i)), nullptr));
        ImageList1->AddIcon(icon);
        TListItem item1 = ListView1->Items()->Add();
        item1.setImageIndex(i);
        item1.setCaption(QString::number(i + 1));

        icon.setHandle(std::exchange(small.at(size_t(i)), nullptr));
        ImageList2->AddIcon(icon);
        TListItem item2 = ListView2->Items()->Add();
        item2.setImageIndex(i);
        item2.setCaption(QString::number(i + 1));
    }
}

void TForm1::attachSharperImages(const QByteArray& file, int n)
{
    // The images of the lists stay the 32 x 32 and 16 x 16 ones that the commands use; on a
    // screen of a higher ratio the views draw each icon rendered afresh from the file for their
    // size in pixels, only when and where it is drawn. One renderer serves both lists.
    std::shared_ptr<glyph::IconRenderer> renderer = glyph::IconRenderer::forFile(file, size_t(n));
    if (!renderer)
        return;
    const auto render = [renderer](int index, int pixels) {
        return renderer->render(size_t(index), pixels);
    };
    ImageList1->setSharperImages(render);
    ImageList2->setSharperImages(render);
    sharperImages_ = renderer;
}

void TForm1::FormCreate()
{
    glyph::guarded([&] { DragAcceptFiles(this, true); });
}

void TForm1::FormShow()
{
    glyph::guarded([&] {
        if (Application->ParamCount() <= 0)
            return;
        LoadIconsFromFile(Application->ParamStr(1));
    });
}

void TForm1::FileListBox1Change()
{
    glyph::guarded([&] { LoadIconsFromFile(FileListBox1->FileName()); });
}

void TForm1::Exit1Click()
{
    glyph::guarded([&] { close(); });
}

void TForm1::About1Click()
{
    glyph::guarded([&] {
        if (AboutBox)
            AboutBox->exec();
    });
}

// --- selection and command availability ----------------------------------------------------

bool TForm1::HasSelectedIcon() const
{
    const QWidget* control = ActiveControl();
    if (!control)
        return false;
    if (qstrcmp(control->metaObject()->className(), "TListView") != 0)
        return false;
    const auto* view = static_cast<const TListView*>(control);
    if (view->objectName() == QLatin1String("ListView1") && view->Selected())
        return true;
    if (view->objectName() == QLatin1String("ListView2") && view->Selected())
        return true;
    return false;
}

void TForm1::File1Click()
{
    glyph::guarded([&] {
        const bool selected = HasSelectedIcon();
        SaveAsBitmap1->setEnabled(selected);
        SaveAsIcon1->setEnabled(selected);
    });
}

void TForm1::Edit1Click()
{
    glyph::guarded([&] { Copy1->setEnabled(HasSelectedIcon()); });
}

void TForm1::copyShortcutPressed()
{
    // As a menu shortcut does: open the enclosing menu's handler first, then click the item only
    // if it is enabled.
    Edit1Click();
    if (Copy1->isEnabled())
        Copy1->trigger();
}

void TForm1::ListView1MouseUp(QObject*, TMouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    glyph::guarded([&] { openContextMenu(ListView1, Button, X, Y); });
}

void TForm1::ListView2MouseUp(QObject*, TMouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    glyph::guarded([&] { openContextMenu(ListView2, Button, X, Y); });
}

void TForm1::openContextMenu(TListView* view, TMouseButton button, int x, int y)
{
    if (button != mbRight)
        return;
    if (!view->Selected())
        return;
    PopupMenu1->exec(view->viewport()->mapToGlobal(QPoint(x, y)));
}

// --- export commands -----------------------------------------------------------------------

void TForm1::Copy1Click()
{
    glyph::guarded([&] {
        if (!HasSelectedIcon())
            return;
        CopyIconToClipboard(static_cast<TListView*>(ActiveControl()));
    });
}

void TForm1::CopyIconToClipboard(TListView* view)
{
    TBitmap bitmap;
    const int image = view->Selected()->ImageIndex();
    view->LargeImages()->GetBitmap(image, bitmap);
    Clipboard()->Assign(bitmap);
}

TListView* TForm1::focusedView() const
{
    // The save commands are reachable only while the focused control is a catalogue view with a
    // selected item; anything else does nothing rather than fail.
    auto* view = qobject_cast<TListView*>(ActiveControl());
    return view && view->Selected() ? view : nullptr;
}

TListView* TForm1::askSaveName(const QString& defaultExt, const QString& filter)
{
    TListView* view = focusedView();
    if (!view)
        return nullptr;
    // The proposed name is the item's position, never its (editable) caption.
    SaveDialog1->FileName = QString::number(view->Selected()->Index() + 1);
    SaveDialog1->DefaultExt = defaultExt;
    SaveDialog1->Filter = filter;
    return SaveDialog1->Execute() ? view : nullptr;
}

void TForm1::SaveAsBitmap1Click()
{
    glyph::guarded([&] {
        TListView* view =
            askSaveName(QStringLiteral("bmp"), QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ ﾌｧｲﾙ(*.bmp)|*.bmp"));
        if (!view)
            return;
        TBitmap bitmap;
        view->LargeImages()->GetBitmap(view->Selected()->ImageIndex(), bitmap);
        bitmap.SaveToFile(SaveDialog1->FileName);
    });
}

void TForm1::SaveAsIcon1Click()
{
    glyph::guarded([&] {
        TListView* view =
            askSaveName(QStringLiteral("ico"), QStringLiteral("ｱｲｺﾝﾌｧｲﾙ(*.ico)|*.ico"));
        if (!view)
            return;
        TIcon icon;
        view->LargeImages()->GetIcon(view->Selected()->ImageIndex(), icon);
        icon.SaveToFile(SaveDialog1->FileName);
    });
}

// --- the icon as the file holds it ---------------------------------------------------------

void TForm1::FileIconCommandsOpen()
{
    // Beside the save items, with their availability.
    glyph::guarded([&] {
        const bool selected = HasSelectedIcon();
        for (QAction* item : {Details1, SaveAsPng1, SaveOriginal1})
            item->setEnabled(selected);
    });
}

glyph::IconLocation TForm1::loadedIcon(int image) const
{
    // A file that could not be examined at the load cannot be told from another one now.
    if (!loaded_ || !loaded_->identity || image < 0)
        throw Exception(QStringLiteral("ファイル %1 は読み込んだ後に変更されています。"
                                       "もう一度開いてください")
                            .arg(glyph::fileNameText(loaded_ ? loaded_->path : QByteArray())));
    return {loaded_->path, size_t(image), loaded_->identity};
}

std::optional<glyph::IconLocation> TForm1::selectedIcon() const
{
    TListView* view = focusedView();
    if (!view)
        return std::nullopt;
    // Item k shows icon k of the file: its image number is the icon's.
    return loadedIcon(view->Selected()->ImageIndex());
}

bool TForm1::askIconSaveName(const QString& name, const QString& defaultExt, const QString& filter)
{
    SaveDialog1->FileName = name;
    SaveDialog1->DefaultExt = defaultExt;
    SaveDialog1->Filter = filter;
    return SaveDialog1->Execute();
}

void TForm1::Details1Click()
{
    glyph::guarded([&] {
        if (const auto icon = selectedIcon())
            glyph::showIconDetails(*icon, this);
    });
}

void TForm1::SaveAsPng1Click()
{
    glyph::guarded([&] {
        const auto icon = selectedIcon();
        if (!icon
            || !askIconSaveName(glyph::offeredName(*icon, QStringLiteral(".png")),
                                QStringLiteral("png"), QStringLiteral("PNGファイル(*.png)|*.png")))
            return;
        glyph::saveLargestImageAsPng(*icon, SaveDialog1->FileName);
    });
}

void TForm1::SaveOriginal1Click()
{
    glyph::guarded([&] {
        const auto icon = selectedIcon();
        if (!icon
            || !askIconSaveName(glyph::offeredName(*icon, QStringLiteral(".ico")),
                                QStringLiteral("ico"), QStringLiteral("ｱｲｺﾝﾌｧｲﾙ(*.ico)|*.ico")))
            return;
        glyph::saveOriginalIcon(*icon, SaveDialog1->FileName);
    });
}

void TForm1::ListViewActivated()
{
    // Enter or a double click on an icon. The details open once the event that activated it
    // (the key press, the double click) has been handled, as a menu command runs after its menu.
    QMetaObject::invokeMethod(this, &TForm1::Details1Click, Qt::QueuedConnection);
}

void TForm1::ListViewStartDrag(QObject* Sender)
{
    glyph::guarded([&] {
        auto* view = qobject_cast<TListView*>(Sender);
        if (!view || !view->Selected())
            return;
        const int image = view->Selected()->ImageIndex();
        glyph::dragIconOut(view, loadedIcon(image), view->LargeImages()->pixmap(image, 1));
    });
}

// --- the folder gallery ------------------------------------------------------------------

void TForm1::FolderIcons1Click()
{
    glyph::guarded([&] {
        if (!gallery_)
            gallery_ = new TIconGallery(
                this, [this](const QByteArray& path, int icon) { showFileIcon(path, icon); });
        gallery_->Execute(DirectoryListBox1->Directory(), FileListBox1->Mask());
    });
}

TIconGallery* TForm1::gallery() const
{
    return gallery_;
}

void TForm1::showFileIcon(const QByteArray& path, int icon)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : path.left(slash);
    DirectoryListBox1->setDirectory(folder);
    // Selecting another line of the file list loads the file; a line already selected, or a
    // file the list does not show (its mask changed since), is loaded here.
    const int before = FileListBox1->ItemIndex();
    if (!FileListBox1->selectFileName(path.mid(slash + 1)) || FileListBox1->ItemIndex() == before)
        LoadIconsFromFile(path);
    if (icon >= 0 && icon < ListView1->Items()->Count())
        ListView1->selectItem(icon);
    activateWindow();
    raise();
    ListView1->setFocus();
}

// --- dropped files -------------------------------------------------------------------------

void TForm1::Dispatch(TMessage& message)
{
    if (message.Msg == WM_DROPFILES) {
        WMDropFiles(message);
        return;
    }
    TForm::Dispatch(message);
}

void TForm1::WMDropFiles(TMessage& message)
{
    glyph::guarded([&] {
        const auto drop = reinterpret_cast<HDROP>(message.WParam);
        // The drop is finished exactly once, also when the load fails; the error is reported
        // after the release.
        const auto finish = qScopeGuard([drop] { DragFinish(drop); });
        const int count = int(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, PATH_MAX));
        if (count > 0) {
            std::vector<char> name(PATH_MAX, '\0');
            DragQueryFileA(drop, 0, name.data(), PATH_MAX);
            LoadIconsFromFile(QByteArray(name.data()));
        }
    });
}
