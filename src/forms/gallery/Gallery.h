#pragma once
// The folder gallery: every icon of the files in one folder (and its subfolders) that the file
// list's mask takes, grouped by file, found and drawn as the files are read on worker threads,
// with the progress, the counts of files read, icons found and files skipped, and a way to stop
// (the Stop button, Escape, closing the window). Enter or a double click on an icon shows its
// file in the main window with that icon selected; its context menu does that too, and saves the
// icon as the main window's commands do (its largest image as PNG, its group as stored). A child
// of the main window: kept above it and closed with it.

#include "platform/shell/FolderIconScan.h"
#include "platform/shell/StoredIcon.h"
#include "platform/vcl/IconGalleryModel.h"
#include "ui_Gallery.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QAction;
class TSaveDialog;

// The controls of Gallery.ui are the public members inherited from Ui::TIconGallery.
class TIconGallery : public QDialog, public Ui::TIconGallery {
    Q_OBJECT
public:
    // `show` shows a file's icon in the main window (its path and the icon's index from 0).
    using ShowIcon = std::function<void(const QByteArray& path, int icon)>;
    TIconGallery(QWidget* parent, ShowIcon show);
    ~TIconGallery() override;

    // Shows the gallery of `folder` for the files whose names `mask` takes (the file list's),
    // reading it afresh.
    void Execute(const QByteArray& folder, const QString& mask);

    QByteArray folder() const { return folder_; }
    // The scan's counts so far (also after it has ended).
    glyph::FolderIconScan::Counts counts() const;
    bool scanning() const;
    glyph::IconGalleryModel* model() const { return model_; }

    // The context menu of an icon and the save dialog, built in code (a .ui cannot hold a
    // stand-alone menu).
    QMenu* PopupMenu1 = nullptr;
    QAction* ShowInMainWindow1 = nullptr;
    QAction* N1 = nullptr;
    QAction* SaveAsPng1 = nullptr;
    QAction* SaveOriginal1 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;

public slots:
    void StopButton1Click();
    void SubfoldersCheckBox1Click();
    void SizeComboBox1Change();
    void ShowInMainWindow1Click();
    void SaveAsPng1Click();
    void SaveOriginal1Click();

signals:
    // The scan has ended (every file read, or stopped) and what it found is shown.
    void scanEnded();

protected:
    // Escape stops a scan that is running; once none is, it closes the window.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startScan();
    void stopScan();
    void takeArrivals();
    void showCounts();
    int iconSize() const;
    // The current icon, to be read again from its file (which must still be the one scanned).
    std::optional<glyph::IconLocation> currentIcon() const;
    // Proposes `name` in the save dialog with the filter; true when the user confirmed a name.
    bool askSaveName(const QString& name, const QString& defaultExt, const QString& filter);

    ShowIcon show_;
    QByteArray folder_;
    QString mask_;
    glyph::IconGalleryModel* model_;
    std::unique_ptr<glyph::FolderIconScan> scan_;
    glyph::FolderIconScan::Counts lastCounts_;
    bool stopped_ = false;
    QTimer countsTimer_;
};
