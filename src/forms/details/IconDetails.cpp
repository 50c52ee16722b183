/*
 * Reads one icon's images once, in the constructor, and lists them in a table whose row number is
 * the index into images_. That vector does not change afterwards, so rows and images stay matched
 * while the window lives. A change of background redraws just the picture column, and a change of
 * selection decides whether saving and copying are enabled. Both commands go through
 * selectedImage(), which yields nothing for an image without pixels.
 */
#include "forms/details/IconDetails.h"

#include "forms/details/ImageRowText.h"
#include "platform/shell/ArgbImage.h"
#include "platform/shell/IconSaving.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TSaveDialog.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QTableWidgetItem>

namespace glyph {

namespace {

// Column indices in the table. fillRows() sets the row count but no column count, so the form has
// to supply these columns in this order.
enum Column { Number, Picture, Size, Colours, Format, Bytes, Shown, Remark };

QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    return item;
}

} // namespace

IconDetailsWindow::IconDetailsWindow(const IconLocation& icon, QWidget* parent)
    : QDialog(parent), icon_(icon)
{
    // Reading comes before setupUi(), so if it raises, no control has been built yet and the
    // caller gets the exception instead of a window.
    StoredIcon stored(icon_);
    bool overBudget = false;
    images_ = stored.images(&overBudget);

    setupUi(this);
    // The form's own title is the first half of the new one, so this has to follow setupUi().
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + offeredName(icon_, QString()));
    Summary->setText(iconSummary(icon_, stored.groupName(), images_.size(), overBudget));

    saveDialog_ = new TSaveDialog(this);
    saveDialog_->setObjectName(QStringLiteral("SaveDialog"));
    saveDialog_->Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing;

    // Ctrl+C copies the selected image, as the Copy button does (the table would copy a cell's
    // text).
    auto* copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    connect(copy, &QAction::triggered, this, &IconDetailsWindow::copyImageClick);
    addAction(copy);

    fillRows();
    // Connected once the rows exist, so filling the table does not run the handler.
    connect(Images->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChange(); });
    if (!images_.empty())
        Images->selectRow(0);
    // With no images no row is selected and no signal comes; this call still disables the two
    // buttons.
    selectionChange();
    Images->setFocus(Qt::OtherFocusReason);
}

IconDetailsWindow::~IconDetailsWindow() = default;

// The row count is set first because setItem() does not accept a row outside the table. The
// Picture items are created empty here since drawPictures() dereferences them, and the columns are
// sized last so that the pictures count towards the width.
void IconDetailsWindow::fillRows()
{
    Images->setRowCount(int(images_.size()));
    for (size_t i = 0; i < images_.size(); ++i) {
        const ImageRowText text = imageRowText(images_[i]);
        const int row = int(i);
        Images->setItem(row, Number, cell(text.number, Qt::AlignRight | Qt::AlignVCenter));
        Images->setItem(row, Picture, cell(QString(), Qt::AlignCenter));
        Images->setItem(row, Size, cell(text.size));
        Images->setItem(row, Colours, cell(text.colours));
        Images->setItem(row, Format, cell(text.format));
        Images->setItem(row, Bytes, cell(text.bytes, Qt::AlignRight | Qt::AlignVCenter));
        Images->setItem(row, Shown, cell(text.shown));
        Images->setItem(row, Remark, cell(text.remark));
        Images->item(row, Remark)->setToolTip(text.remark);
    }
    drawPictures();
    Images->resizeColumnsToContents();
}

// Replaces just the decoration of existing items, so texts and selection survive a change of
// background. An image that gives no picture gets an empty pixmap.
void IconDetailsWindow::drawPictures()
{
    const Backdrop chosen = backdrop();
    for (size_t i = 0; i < images_.size(); ++i)
        Images->item(int(i), Picture)
            ->setData(Qt::DecorationRole, imagePicture(images_[i].pixels, chosen));
    Images->resizeRowsToContents();
}

Backdrop IconDetailsWindow::backdrop() const
{
    switch (Background->currentIndex()) {
    case 1:
        return Backdrop::Light;
    case 2:
        return Backdrop::Dark;
    // Also taken for index -1, when the combo box has no current entry.
    default:
        return Backdrop::Checkerboard;
    }
}

void IconDetailsWindow::backgroundChange()
{
    guarded([&] { drawPictures(); });
}

// The pointer goes into images_ and stays valid as long as the window. The row is checked against
// the size before it is used as an index.
const StoredIconImage* IconDetailsWindow::selectedImage() const
{
    const QModelIndexList rows = Images->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    const auto row = size_t(rows.first().row());
    return row < images_.size() && images_[row].pixels ? &images_[row] : nullptr;
}

void IconDetailsWindow::selectionChange()
{
    const bool showable = selectedImage() != nullptr;
    SaveImage->setEnabled(showable);
    CopyImage->setEnabled(showable);
}

void IconDetailsWindow::saveImageClick()
{
    guarded([&] {
        const StoredIconImage* image = selectedImage();
        if (!image)
            return;
        // A 32 x 32 image at 8 bits per pixel is offered with the ending "-32x32-8.png".
        saveDialog_->FileName = offeredName(icon_, QStringLiteral("-%1x%2-%3.png")
                                                       .arg(image->info->width)
                                                       .arg(image->info->height)
                                                       .arg(image->info->bpp));
        saveDialog_->DefaultExt = QStringLiteral("png");
        saveDialog_->Filter = QStringLiteral("PNGファイル(*.png)|*.png");
        // False means the user cancelled, and nothing is written. After true, FileName holds the
        // name to write to.
        if (!saveDialog_->Execute())
            return;
        savePixelsAsPng(*image->pixels, saveDialog_->FileName);
    });
}

void IconDetailsWindow::copyImageClick()
{
    // The Ctrl+C action is separate from the CopyImage button and stays enabled when the button is
    // not, so the selection has to be tested here as well.
    guarded([&] {
        if (const StoredIconImage* image = selectedImage())
            Clipboard()->AssignImage(sharedQImage(image->pixels));
    });
}

void IconDetailsWindow::setVisible(bool visible)
{
    // Both states are read before QDialog::setVisible() changes them. Testing for a real change
    // keeps a repeated show from replacing the remembered control with one inside this window.
    const bool showing = visible && !isVisible();
    const bool hidingActive = !visible && isVisible() && isActiveWindow();
    if (showing)
        focusBefore_ = QApplication::focusWidget();
    QDialog::setVisible(visible);
    // Without a window manager no window becomes active when the active one is hidden: hand the
    // activation and the focus back to the control that had them.
    if (hidingActive && focusBefore_) {
        // The window is activated before its control takes the focus. focusBefore_ is a QPointer,
        // so a control destroyed in the meantime reads as null and is skipped.
        focusBefore_->window()->activateWindow();
        focusBefore_->setFocus(Qt::ActiveWindowFocusReason);
    }
}

// exec() returns when the window is closed, so the window can live on the stack. An exception from
// the constructor reaches the caller before anything is shown.
void showIconDetails(const IconLocation& icon, QWidget* parent)
{
    IconDetailsWindow window(icon, parent);
    window.exec();
}

} // namespace glyph
