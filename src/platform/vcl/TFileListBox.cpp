#include "platform/vcl/TFileListBox.h"

#include "platform/system/DirectoryReader.h"
#include "platform/system/FileNameText.h"
#include "platform/system/PathBytes.h"
#include "platform/system/WildcardMask.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/WaitCursor.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>

namespace {

// From this many names on, a reading shows the wait cursor.
constexpr size_t WaitCursorFrom = 101;

} // namespace

TFileListBox::TFileListBox(QWidget* parent)
    : QListView(parent), model_(new glyph::FileNameListModel(this)),
      directory_(glyph::currentDirectory())
{
    setModel(model_);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setUniformItemSizes(true);
}

void TFileListBox::setMask(const QString& mask)
{
    change(directory_, mask, fileType_);
}

void TFileListBox::setDirectory(const QByteArray& directory)
{
    change(glyph::absolutePath(directory), mask_, fileType_);
}

void TFileListBox::setFileType(TFileType fileType)
{
    change(directory_, mask_, fileType);
}

void TFileListBox::change(const QByteArray& directory, const QString& mask, TFileType fileType)
{
    // Exact comparisons: file systems and masks are compared as written.
    if (directory == directory_ && mask == mask_ && fileType == fileType_)
        return;
    if (created_) {
        read(directory, mask, fileType);
        return;
    }
    directory_ = directory;
    mask_ = mask;
    fileType_ = fileType;
}

QByteArray TFileListBox::FileName() const
{
    if (itemIndex_ < 0)
        return {};
    return glyph::joinPath(directory_, model_->name(itemIndex_));
}

bool TFileListBox::selectFileName(const QByteArray& name)
{
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->name(row) == name) {
            setCurrentIndex(model_->index(row));
            return true;
        }
    }
    return false;
}

void TFileListBox::ReadFileNames()
{
    read(directory_, mask_, fileType_);
}

void TFileListBox::read(const QByteArray& directory, const QString& mask, TFileType fileType)
{
    {
        glyph::WaitCursor waitCursor;
        // Listable first, then entered: a failure of either leaves everything as it was.
        glyph::DirectoryReader reader(directory);
        glyph::changeDirectory(directory);
        const glyph::WildcardMask wildcard(mask);
        const bool files = fileType & (ftNormal | ftArchive | ftReadOnly);
        const bool directories = fileType & ftDirectory;
        const bool hidden = fileType & ftHidden;

        std::vector<glyph::FileNameEntry> entries;
        while (reader.next()) {
            if (reader.isHidden() && !hidden)
                continue;
            QByteArray name = reader.name();
            QString text = glyph::fileNameText(name);
            if (!wildcard.matches(text))
                continue;
            const glyph::DirectoryReader::Kind kind = reader.kind();
            if (kind == glyph::DirectoryReader::Kind::Directory && directories)
                text = u'[' + text + u']';
            else if (kind != glyph::DirectoryReader::Kind::File || !files)
                continue;
            entries.push_back({std::move(name), std::move(text)});
            if (entries.size() == WaitCursorFrom)
                waitCursor.show();
            if (observer_)
                observer_(int(entries.size()) - 1);
        }
        glyph::sortByText(entries);

        directory_ = directory;
        mask_ = mask;
        fileType_ = fileType;
        itemIndex_ = -1;
        model_->setEntries(std::move(entries));
        // An explicit "no current line": otherwise the view makes the first line current when it
        // gains the focus, and the arrow keys would start below it.
        setCurrentIndex(QModelIndex());
    }
    emit OnChange();
}

void TFileListBox::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    if (created_)
        return;
    created_ = true;
    glyph::guarded([this] { ReadFileNames(); });
}

void TFileListBox::selectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    if (rows.isEmpty() || rows.first().row() == itemIndex_)
        return;
    itemIndex_ = rows.first().row();
    glyph::guarded([this] { emit OnChange(); });
}

QModelIndex TFileListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // With no current line Qt starts every move at the first line; End goes to the last.
    if (action == MoveEnd && !currentIndex().isValid() && Count() > 0)
        return model_->index(Count() - 1);
    return QListView::moveCursor(action, modifiers);
}

QItemSelectionModel::SelectionFlags TFileListBox::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const
{
    // A selected line stays selected until another one is chosen (no Ctrl+click deselection).
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    if (command & QItemSelectionModel::Deselect)
        return QItemSelectionModel::NoUpdate;
    return command;
}

bool TFileListBox::lineCutsName(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    // Lines are as wide as the first one (uniform sizes): a longer name runs past its line, and
    // any name past the list's visible width.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const int wanted = itemDelegate()->sizeHint(option, index).width();
    const QRect shown = option.rect.intersected(viewport()->rect());
    return option.rect.left() + wanted > shown.right() + 1;
}

bool TFileListBox::viewportEvent(QEvent* event)
{
    // Qt shows every line's tooltip; a line that shows its whole name needs none.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (!lineCutsName(indexAt(help->pos()))) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
    }
    return QListView::viewportEvent(event);
}
