#include "platform/vcl/TSaveDialog.h"

#include "platform/vcl/FocusReturn.h"
#include "platform/vcl/NameOnlyIconProvider.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include <climits>
#include <unistd.h>

namespace {

// The longest file name the folder takes, in bytes (the names are the file system's bytes).
qsizetype maxNameBytes(const QString& folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX);
}

bool nameTooLong(const QFileInfo& chosen)
{
    return QFile::encodeName(chosen.fileName()).size() > maxNameBytes(chosen.absolutePath());
}

// Qt's save dialog with the program's refusals: a name in a folder that does not exist (Qt's
// save mode accepts it) and a name longer than the file system takes (Qt only greys Save, and
// counts characters, not bytes). Each is explained in a message, and the dialog stays open.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(QWidget* parent, bool pathMustExist)
        : QFileDialog(parent), pathMustExist_(pathMustExist)
    {
    }

    // Call once the dialog is built: keeps Save enabled for a name that is too long, so that
    // pressing it explains the refusal, and sizes the detail view's columns to their contents.
    void finishWidgets()
    {
        auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        save_ = box ? box->button(QDialogButtonBox::Save) : nullptr;
        if (save_)
            save_->installEventFilter(this);
        if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView"))) {
            QHeaderView* header = details->header();
            for (int column = 1; column < header->count(); ++column)
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo chosen(files.first());
            if (pathMustExist_ && !chosen.isDir() && !QFileInfo(chosen.absolutePath()).isDir()) {
                refuse(QStringLiteral("%1\nパスが存在しません。\nパスを確かめてください。")
                           .arg(chosen.absoluteFilePath()));
                return;
            }
            if (!chosen.isDir() && nameTooLong(chosen)) {
                refuse(QStringLiteral("ファイル名が長すぎます (%1 バイト)。\n"
                                      "このフォルダのファイル名は %2 バイトまでです。\n"
                                      "短い名前を付けてください。")
                           .arg(QFile::encodeName(chosen.fileName()).size())
                           .arg(maxNameBytes(chosen.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt greys Save again at every change of the name; a name that is only too long keeps it.
        if (watched == save_ && event->type() == QEvent::EnabledChange && !save_->isEnabled()) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty() && nameTooLong(QFileInfo(files.first())))
                save_->setEnabled(true);
        }
        return QFileDialog::eventFilter(watched, event);
    }

private:
    void refuse(const QString& why) { QMessageBox::warning(this, windowTitle(), why); }

    bool pathMustExist_;
    QPointer<QPushButton> save_;
};

// Centred horizontally and a third of the way down the monitor of the parent window (the
// primary one without a parent), by the outer frame: the frame the window manager will add is
// taken to be the parent's.
void placeOnMonitor(QWidget& dialog)
{
    const QWidget* parent = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize margins = parent ? parent->frameGeometry().size() - parent->size() : QSize();
    const QSize frame = dialog.size() + margins;
    const QRect monitor = screen->geometry();
    dialog.move(monitor.x() + (monitor.width() - frame.width()) / 2,
                monitor.y() + (monitor.height() - frame.height()) / 3);
}

// Qt takes a filter's patterns from a trailing "(...)" of the text it shows. A description that
// already ends with its own patterns is shown as it is; any other gets them appended.
QStringList qtNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString patterns =
            QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        const bool named =
            description.endsWith(QLatin1Char(')')) && open >= 0
            && description.mid(open + 1, description.size() - open - 2).simplified() == patterns;
        filters << (named ? description
                          : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

} // namespace

TSaveDialog::TSaveDialog(QObject* parent) : QObject(parent) {}

bool TSaveDialog::Execute()
{
    QWidget* owner = qobject_cast<QWidget*>(parent());
    // The provider outlives the dialog, whose file list and completer ask it.
    glyph::NameOnlyIconProvider names;
    SaveFileDialog dialog(owner, Options.testFlag(ofPathMustExist));
    dialog.setOption(QFileDialog::DontUseNativeDialog); // before anything else builds the widgets
    // At once, before the dialog lists a file: Qt's own provider reads files to type them.
    dialog.setIconProvider(&names);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !Options.testFlag(ofOverwritePrompt));
    dialog.setDirectory(QDir::currentPath());
    const QStringList filters = qtNameFilters(Filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(DefaultExt);
    // After the filters: in save mode, applying a filter rewrites the extension of the name shown.
    dialog.selectFile(QFileInfo(FileName).fileName());
    dialog.finishWidgets();
    if (Options.testFlag(ofEnableSizing)) {
        dialog.setSizeGripEnabled(true);
    } else {
        dialog.setSizeGripEnabled(false);
        dialog.setFixedSize(dialog.size());
    }

    placeOnMonitor(dialog); // a dialog that was moved keeps its place when shown

    const glyph::FocusReturn focusReturn(owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    FileName = files.first();
    return true;
}
