#include "platform/vcl/TSaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Qt's save mode accepts a name in a folder that does not exist; this one refuses it with a
// message and stays open when asked to.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(QWidget* parent, bool pathMustExist)
        : QFileDialog(parent), pathMustExist_(pathMustExist)
    {
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (pathMustExist_ && !files.isEmpty()) {
            const QFileInfo chosen(files.first());
            if (!chosen.isDir() && !QFileInfo(chosen.absolutePath()).isDir()) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("%1\nパスが存在しません。\nパスを確かめてください。")
                                         .arg(chosen.absoluteFilePath()));
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool pathMustExist_;
};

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
        const bool named = description.endsWith(QLatin1Char(')')) && open >= 0 &&
                           description.mid(open + 1, description.size() - open - 2).simplified() ==
                               patterns;
        filters << (named ? description : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

} // namespace

TSaveDialog::TSaveDialog(QObject* parent) : QObject(parent)
{
}

bool TSaveDialog::Execute()
{
    SaveFileDialog dialog(qobject_cast<QWidget*>(parent()), Options.testFlag(ofPathMustExist));
    dialog.setOption(QFileDialog::DontUseNativeDialog); // before anything else builds the widgets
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
    if (Options.testFlag(ofEnableSizing)) {
        dialog.setSizeGripEnabled(true);
    } else {
        dialog.setSizeGripEnabled(false);
        dialog.setFixedSize(dialog.size());
    }

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    FileName = files.first();
    return true;
}
