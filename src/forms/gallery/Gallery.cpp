/*
 * Lists the icons of a folder while a background scan is still finding them. Execute() stores the
 * folder and mask, and startScan() replaces any earlier scan with a new one. The scan's arrivals
 * go through takeArrivals() into the model, and the model's render requests go back to the same
 * scan. A timer and the scan's finished signal both lead to showCounts(), which updates the
 * progress and announces the end once. The menu commands act on the view's current icon.
 */
#include "forms/gallery/Gallery.h"

#include "platform/shell/IconSaving.h"
#include "platform/system/FileNameText.h"
#include "platform/system/WildcardMask.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/TSaveDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QMenu>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// How often the counts are refreshed while a scan runs, in milliseconds.
constexpr int kCountsRefreshMs = 100;

} // namespace

TIconGallery::TIconGallery(QWidget* parent, ShowIcon show)
    : QDialog(parent), show_(std::move(show)), model_(new glyph::IconGalleryModel(this))
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    QFont windowFont(QStringLiteral("ＭＳ Ｐゴシック"));
    windowFont.setPixelSize(12);
    setFont(windowFont);
    // Closing deletes the window, so it has to be created with new and not be used after it is
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // Set before iconSize() is read below, which takes its answer from this box.
    SizeComboBox1->setCurrentIndex(1); // 48 x 48 at first
    GalleryView1->setIconSize(iconSize());
    GalleryView1->setModel(model_);
    // The view can ask for pictures when there is no scan, before the first one or between two;
    // such requests are dropped.
    model_->setRenderer([this](glyph::RenderRequest request) {
        if (scan_)
            scan_->render(std::move(request));
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ShowInMainWindow1 = PopupMenu1->addAction(QStringLiteral("メイン ウィンドウで表示(&M)"));
    ShowInMainWindow1->setObjectName(QStringLiteral("ShowInMainWindow1"));
    QFont bold = PopupMenu1->font();
    bold.setBold(true);
    ShowInMainWindow1->setFont(bold); // what Enter and a double click do
    connect(ShowInMainWindow1, &QAction::triggered, this, &TIconGallery::ShowInMainWindow1Click);
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    // The main window's own captions for the same commands.
    SaveAsPng1 = PopupMenu1->addAction(QStringLiteral("PNGとして保存(&P)..."));
    SaveAsPng1->setObjectName(QStringLiteral("SaveAsPng1"));
    connect(SaveAsPng1, &QAction::triggered, this, &TIconGallery::SaveAsPng1Click);
    SaveOriginal1 = PopupMenu1->addAction(QStringLiteral("元のアイコンを保存(&O)..."));
    SaveOriginal1->setObjectName(QStringLiteral("SaveOriginal1"));
    connect(SaveOriginal1, &QAction::triggered, this, &TIconGallery::SaveOriginal1Click);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing;

    // show_ is the caller's function; the menu's first command calls it with the same path and
    // index.
    connect(
        GalleryView1, &glyph::IconGalleryView::activated, this,
        [this](const QByteArray& path, int icon) { glyph::guarded([&] { show_(path, icon); }); });
    connect(GalleryView1, &glyph::IconGalleryView::contextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(at); });

    countsTimer_.setInterval(kCountsRefreshMs);
    connect(&countsTimer_, &QTimer::timeout, this, &TIconGallery::showCounts);
}

TIconGallery::~TIconGallery() = default;

int TIconGallery::iconSize() const
{
    return SizeComboBox1->currentIndex() == 0 ? 32 : 48;
}

// Can be called again on an open window: the new folder and mask replace the old ones. startScan()
// comes last because it reads both, and the pixel ratio of the view that has just been shown.
void TIconGallery::Execute(const QByteArray& folder, const QString& mask)
{
    folder_ = folder;
    mask_ = mask;
    const QString text = glyph::fileNameText(folder);
    setWindowTitle(QStringLiteral("フォルダのアイコン一覧 - %1").arg(text));
    FolderLabel1->setText(text);
    FolderLabel1->setToolTip(text);
    show();
    raise();
    activateWindow();
    GalleryView1->setFocus();
    startScan();
}

// The old scan goes before the model is cleared, so none of its icons can land in the new list.
// Options are taken from the controls at this moment; a running scan does not follow later changes
// to them.
void TIconGallery::startScan()
{
    scan_.reset(); // the last scan's threads end first (each at most one file's work)
    model_->clear();
    glyph::FolderIconScan::Options options;
    options.folder = folder_;
    options.subfolders = SubfoldersCheckBox1->isChecked();
    options.hiddenFolders = false; // as the directory list shows subfolders
    // Each name as the file list matches it: its text, by the file list's mask.
    options.wanted = [mask =
                          std::make_shared<glyph::WildcardMask>(mask_)](const std::string& name) {
        // The mask is owned by this function object and not by the window, so a later change of
        // mask_ does not touch a running scan. The name is passed with its length.
        return mask->matches(
            glyph::fileNameText(QByteArrayView(name.data(), qsizetype(name.size()))));
    };
    // Device pixels, not logical ones: 48 at a ratio of 1.5 gives 72. The model is given the same
    // number, so both agree on the size of the pictures.
    options.pixels = std::max(1, qRound(iconSize() * GalleryView1->pixelRatio()));
    model_->setPixels(options.pixels);
    // Cleared before showCounts() runs, which would otherwise label the new scan as stopped.
    stopped_ = false;
    scan_ = std::make_unique<glyph::FolderIconScan>(std::move(options));
    // Icons read before this connection exists are not lost, since showCounts() calls
    // takeArrivals() itself.
    connect(scan_.get(), &glyph::FolderIconScan::arrived, this, &TIconGallery::takeArrivals);
    connect(scan_.get(), &glyph::FolderIconScan::finished, this, &TIconGallery::showCounts);
    StopButton1->setEnabled(true);
    // Started before showCounts(), which takes a running timer to mean that the end has not been
    // announced. A scan that is already finished by then is still reported.
    countsTimer_.start();
    showCounts();
}

// Takes from whichever scan is current, so a notice that comes late does no more than fetch early.
void TIconGallery::takeArrivals()
{
    if (scan_)
        model_->add(scan_->take());
}

// Without a scan the counts last shown stand in.
glyph::FolderIconScan::Counts TIconGallery::counts() const
{
    return scan_ ? scan_->counts() : lastCounts_;
}

bool TIconGallery::scanning() const
{
    return scan_ && !scan_->counts().finished;
}

void TIconGallery::showCounts()
{
    const glyph::FolderIconScan::Counts now = counts();
    // What was read before these counts is shown with them (the timer can come before the
    // readers' own notice), so that a scan said to be done shows all it found.
    takeArrivals();
    // Kept for counts() to return when there is no scan.
    lastCounts_ = now;
    // While the walk goes on the bar's end moves with the files found.
    const auto bounded = [](size_t n) { return int(std::min<size_t>(n, INT_MAX)); };
    // The bar takes an int, so larger counts are cut to INT_MAX. The maximum is at least 1 because
    // a range of 0 to 0 would turn the bar into a busy indicator.
    ProgressBar1->setMaximum(std::max(1, bounded(now.found)));
    // A finished scan that found no files shows 1 of 1, a full bar. With 200 found and 50 done it
    // stands at a quarter.
    ProgressBar1->setValue(now.found == 0 && now.finished ? 1 : bounded(now.done));
    QString text = QStringLiteral("読んだファイル %1 個　アイコン %2 個　スキップ %3 個")
                       .arg(now.read)
                       .arg(now.icons)
                       .arg(now.skipped);
    // folderError is an errno value; its message replaces the counts altogether.
    if (now.folderError != 0)
        text = QStringLiteral("フォルダを読めません: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(now.folderError)));
    else if (now.finished)
        text += stopped_ ? QStringLiteral("（中止）") : QStringLiteral("（完了）");
    CountsLabel1->setText(text);
    // The timer and the finished signal can both arrive after the end. Stopping the timer makes
    // this block run once per scan, so scanEnded() is emitted once.
    if (now.finished && countsTimer_.isActive()) {
        countsTimer_.stop();
        StopButton1->setEnabled(false);
        emit scanEnded();
    }
}

// stopped_ is set first so that showCounts() words the end as a stop. If the scan still has files
// to finish, the timer keeps running and a later showCounts() reports the end.
void TIconGallery::stopScan()
{
    if (!scanning())
        return;
    stopped_ = true;
    scan_->stop();
    showCounts();
}

void TIconGallery::StopButton1Click()
{
    glyph::guarded([&] { stopScan(); });
}

void TIconGallery::SubfoldersCheckBox1Click()
{
    // Until Execute() has given a folder there is nothing to scan, and the box just keeps its
    // state for the first scan.
    glyph::guarded([&] {
        if (!folder_.isEmpty())
            startScan();
    });
}

// Changes the view's size without restarting the scan, so the icons already listed stay.
void TIconGallery::SizeComboBox1Change()
{
    glyph::guarded([&] { GalleryView1->setIconSize(iconSize()); });
}

void TIconGallery::ShowInMainWindow1Click()
{
    glyph::guarded([&] {
        const glyph::IconGalleryView::Position current = GalleryView1->current();
        if (current.valid())
            show_(current.section->path, int(current.icon));
    });
}

// Returned by value, so a save keeps the icon chosen at the start even if the current one changes
// while the save dialog is open.
std::optional<glyph::IconLocation> TIconGallery::currentIcon() const
{
    const glyph::IconGalleryView::Position current = GalleryView1->current();
    if (!current.valid())
        return std::nullopt;
    return glyph::IconLocation{current.section->path, current.icon, current.section->identity};
}

// Both save commands share one dialog, so name, extension and filter are set on each call. False
// means cancelled; after true the chosen name is in SaveDialog1->FileName.
bool TIconGallery::askSaveName(const QString& name, const QString& defaultExt,
                               const QString& filter)
{
    SaveDialog1->FileName = name;
    SaveDialog1->DefaultExt = defaultExt;
    SaveDialog1->Filter = filter;
    return SaveDialog1->Execute();
}

void TIconGallery::SaveAsPng1Click()
{
    glyph::guarded([&] {
        const auto icon = currentIcon();
        // The order matters: without a current icon the test ends before icon is dereferenced and
        // no dialog opens.
        if (!icon
            || !askSaveName(glyph::offeredName(*icon, QStringLiteral(".png")),
                            QStringLiteral("png"), QStringLiteral("PNGファイル(*.png)|*.png")))
            return;
        glyph::saveLargestImageAsPng(*icon, SaveDialog1->FileName);
    });
}

void TIconGallery::SaveOriginal1Click()
{
    glyph::guarded([&] {
        const auto icon = currentIcon();
        // Same order as for PNG: no icon, no dialog, and nothing is written after a cancel.
        if (!icon
            || !askSaveName(glyph::offeredName(*icon, QStringLiteral(".ico")),
                            QStringLiteral("ico"), QStringLiteral("ｱｲｺﾝﾌｧｲﾙ(*.ico)|*.ico")))
            return;
        glyph::saveOriginalIcon(*icon, SaveDialog1->FileName);
    });
}

void TIconGallery::reject()
{
    // A scan already stopped may still be finishing its last files: Escape then closes.
    if (scanning() && !stopped_) {
        // The first Escape stops the scan and leaves the window open with what was found; the next
        // one closes it.
        stopScan();
        return;
    }
    QDialog::reject();
}

void TIconGallery::closeEvent(QCloseEvent* event)
{
    // Closes whatever the scan is doing (QDialog's own handler would ask reject(), which only
    // stops a running scan); the window is then deleted, and the scan's threads with it.
    stopScan();
    // Accepting is enough for the close to go ahead, and WA_DeleteOnClose then applies.
    event->accept();
}
