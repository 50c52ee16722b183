#include "platform/vcl/FileNameListModel.h"

namespace glyph {

int FileNameListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant FileNameListModel::data(const QModelIndex& index, int role) const
{
    // The tooltip is the whole name, for a line too narrow to show it (the list decides).
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid()
        || size_t(index.row()) >= entries_.size())
        return {};
    return entries_[size_t(index.row())].text;
}

void FileNameListModel::setEntries(std::vector<FileNameEntry> entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

} // namespace glyph
