#pragma once
// The icon details window: every image of one icon in the group's stored order, each drawn at its
// own size (a larger one scaled down to fit, which its row says) over a background the user
// chooses (a checkerboard, light or dark), with its size, bits per pixel, encoding, stored byte
// count, which image each view is drawn from and, for an image that cannot be shown, why. The
// selected image can be saved as a PNG file (the file glyphbrowser-extract --png-all writes for
// it) or copied. A modal window of the main window, in Japanese; Escape, the close button and
// the window's close box close it.

#include "forms/details/ImagePicture.h"
#include "platform/shell/StoredIcon.h"
#include "ui_IconDetails.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class TSaveDialog;

namespace glyph {

class IconDetailsWindow : public QDialog, public Ui::IconDetails {
    Q_OBJECT
public:
    // Reads the icon (raising, as StoredIcon does, when it cannot be read) and fills the window;
    // exec() shows it.
    IconDetailsWindow(const IconLocation& icon, QWidget* parent);
    ~IconDetailsWindow() override;

    // The images listed, one per row in order.
    const std::vector<StoredIconImage>& images() const { return images_; }
    Backdrop backdrop() const;
    // The save dialog of the window's Save as PNG.
    TSaveDialog* saveDialog() const { return saveDialog_; }

    void setVisible(bool visible) override;

public slots:
    void saveImageClick();
    void copyImageClick();
    void backgroundChange();

private:
    void fillRows();
    void drawPictures();
    void selectionChange();
    // The image of the selected row when it can be shown, else null.
    const StoredIconImage* selectedImage() const;

    IconLocation icon_;
    std::vector<StoredIconImage> images_;
    TSaveDialog* saveDialog_ = nullptr;
    QPointer<QWidget> focusBefore_; // the control that had the focus when it was shown
};

// Shows the details of the icon over `parent` until the user closes them.
void showIconDetails(const IconLocation& icon, QWidget* parent);

} // namespace glyph
