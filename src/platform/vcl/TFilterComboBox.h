#pragma once
// The filter list: Filter holds "description|mask|description|mask..." pairs; the list shows the
// descriptions, and choosing one (mouse or key) sets the file list's Mask to its mask. Setting
// Filter selects the first entry without applying it.

#include "platform/vcl/TFileListBox.h"

#include <QComboBox>
#include <QPointer>
#include <QString>

class TFilterComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ Filter WRITE setFilter)

public:
    explicit TFilterComboBox(QWidget* parent = nullptr);

    QString Filter() const { return filter_; }
    void setFilter(const QString& filter);
    // The mask of the entry shown ("*.*" for a description without a mask).
    QString Mask() const;

    TFileListBox* FileList() const { return fileList_; }
    void setFileList(TFileListBox* fileList) { fileList_ = fileList; }

private:
    void choose(int index);

    QString filter_;
    QPointer<TFileListBox> fileList_;
};
