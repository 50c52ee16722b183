/*
 * Shows the path from the root to the current directory with its subdirectories below, and moves
 * the process when a line is opened. A double click and Enter both go through `openLine` to
 * `setDirectory`, which reads the new directory before it changes anything, rebuilds the lines,
 * and then informs listeners and the file list. Each line carries its path as bytes and its depth
 * as item data, so opening it never depends on the displayed text, and the delegate indents from
 * the depth alone.
 */
#include "platform/vcl/TDirectoryListBox.h"

#include "platform/system/DirectoryReader.h"
#include "platform/system/FileNameText.h"
#include "platform/system/PathBytes.h"
#include "platform/vcl/BrowserGlyphs.h"
#include "platform/vcl/HandlerGuard.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

// Draws each line shifted right by its depth.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int Step = 10;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted(option);
        // Only the left edge moves, so a deep line gets narrower: at depth 3 it starts 30 pixels
        // further right and ends where it did.
        shifted.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Widened by the same indent, so that the list's scroll range covers the shifted text.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    static int indent(const QModelIndex& index)
    {
        return Step * index.data(TDirectoryListBox::DepthRole).toInt();
    }
};

// The directories in the reader's directory that the list shows: no dot-directories; links to
// directories count as directories.
std::vector<glyph::FileNameEntry> readSubdirectories(glyph::DirectoryReader& reader)
{
    std::vector<glyph::FileNameEntry> subdirectories;
    while (reader.next()) {
        if (reader.isHidden() || reader.kind() != glyph::DirectoryReader::Kind::Directory)
            continue;
        QByteArray name = reader.name();
        // Made before the name is moved away on the next line. The text serves display and
        // sorting; the bytes are what later form the path.
        QString text = glyph::fileNameText(name);
        subdirectories.push_back({std::move(name), std::move(text)});
    }
    glyph::sortByText(subdirectories);
    return subdirectories;
}

} // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setItemDelegate(new IndentDelegate(this));
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { glyph::guarded([&] { openLine(index.row()); }); });

    const QByteArray start = glyph::absolutePath(glyph::currentDirectory());
    std::vector<glyph::FileNameEntry> subdirectories;
    try {
        glyph::DirectoryReader reader(start);
        subdirectories = readSubdirectories(reader);
    } catch (const EInOutError&) {
        // A current directory that cannot be listed: show the path alone.
    }
    // Not done through `setDirectory`, which would raise for a directory that cannot be listed and
    // leave the list without lines.
    build(start, subdirectories);
}

void TDirectoryListBox::setDirectory(const QByteArray& directory)
{
    const QByteArray path = glyph::absolutePath(directory);
    // Compared in absolute form. Opening the current line again therefore does not reread its
    // subdirectories.
    if (path == directory_)
        return;
    // Listed first, entered last: a failure of either leaves everything as it was.
    glyph::DirectoryReader reader(path);
    const std::vector<glyph::FileNameEntry> subdirectories = readSubdirectories(reader);
    glyph::changeDirectory(path);
    // Built before the signal, so a listener that asks for `Directory()` already gets the new one.
    build(path, subdirectories);
    emit directoryChanged(directory_);
    if (fileList_)
        fileList_->setDirectory(directory_);
}

void TDirectoryListBox::setFileList(TFileListBox* fileList)
{
    fileList_ = fileList;
    if (fileList_)
        fileList_->setDirectory(directory_);
}

QByteArray TDirectoryListBox::lineDirectory(int row) const
{
    const QListWidgetItem* line = item(row);
    return line ? line->data(PathRole).toByteArray() : QByteArray();
}

void TDirectoryListBox::openLine(int row)
{
    // Row -1, when no line is current, has no item; unchecked, it would send an empty path to
    // `setDirectory`.
    if (item(row))
        setDirectory(lineDirectory(row));
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted and not passed to the base class, so Enter ends here and does not also reach a
        // parent such as a dialog with a default button.
        event->accept();
        glyph::guarded([this] { openLine(currentRow()); });
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::build(const QByteArray& directory,
                              const std::vector<glyph::FileNameEntry>& subdirectories)
{
    directory_ = directory;
    clear();
    auto addLine = [this](const QString& text, const QByteArray& path, int depth,
                          glyph::FolderGlyph glyph) {
        const QIcon icon =
            glyph == glyph::FolderGlyph::Current ? currentGlyph_.icon() : glyph::folderGlyph(glyph);
        auto* line = new QListWidgetItem(icon, text, this);
        line->setData(PathRole, path);
        line->setData(DepthRole, depth);
    };

    // The root, then one line per component of the path; the last of them is the current one.
    const QList<QByteArray> components = directory.split('/').mid(1);
    // "/usr/lib" leaves "usr" and "lib", so its depth is 2. "/" leaves one empty component, which
    // would count as depth 1, hence the special case.
    const int depthOfCurrent = directory == "/" ? 0 : int(components.size());
    addLine(QStringLiteral("/"), "/", 0,
            depthOfCurrent == 0 ? glyph::FolderGlyph::Current : glyph::FolderGlyph::Open);
    QByteArray path;
    for (int i = 0; i < depthOfCurrent; ++i) {
        path += '/' + components[i];
        addLine(glyph::fileNameText(components[i]), path, i + 1,
                i + 1 == depthOfCurrent ? glyph::FolderGlyph::Current : glyph::FolderGlyph::Open);
    }
    // Taken while the current directory is still the last line, before its subdirectories follow:
    // row 2 for "/usr/lib".
    const int currentRow = count() - 1;
    for (const glyph::FileNameEntry& subdirectory : subdirectories)
        addLine(subdirectory.text, glyph::joinPath(directory, subdirectory.name),
                depthOfCurrent + 1, glyph::FolderGlyph::Closed);

    // Moving the highlight opens nothing, so this does not lead back into `setDirectory`.
    setCurrentRow(currentRow);
    scrollToItem(item(currentRow));
}
