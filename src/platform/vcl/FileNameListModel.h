#pragma once
// The file list's lines: each name as the file system's bytes beside the text shown for it, which
// is also the line's tooltip.

#include "platform/system/FileNameText.h"

#include <QAbstractListModel>
#include <vector>

namespace glyph {

class FileNameListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QByteArray& name(int row) const { return entries_[size_t(row)].name; }
    // Replaces every line at once (one model reset, so the view lays out once).
    void setEntries(std::vector<FileNameEntry> entries);

private:
    std::vector<FileNameEntry> entries_;
};

} // namespace glyph
