#pragma once
// A command that shows the save dialog, run with a script played on the dialog from inside its
// own event loop: the name typed (or the one proposed kept), Save or Cancel; what the dialog
// proposed and where it opened come back.

#include "tests/support/forms/FormHarness.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace harness {

struct Script {
    QString typed; // null: keep the proposed name
    bool cancel = false;
    QString dirOnAccept;   // a folder put in the way of the target once the dialog has accepted
    bool copyName = false; // Ctrl+C in the name field first
};

struct Seen {
    bool shown = false;
    QString proposed;
    QString directory;
    QString nameFilter;
    QString error;
};

inline QFileDialog* openFileDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Triggers the command and plays the script on the file dialog it shows, from inside the
// dialog's own event loop. A dialog left open is cancelled so that the command always returns.
inline Seen run(const std::function<void()>& command, const Script& script)
{
    Seen seen;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = openFileDialog();
        if (!dialog)
            return;
        seen.shown = true;
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!field || !box) {
            seen.error = QStringLiteral("the dialog has no name field or buttons");
            dialog->reject();
            return;
        }
        seen.proposed = field->text();
        seen.directory = dialog->directory().absolutePath();
        seen.nameFilter = dialog->selectedNameFilter();
        QApplication::setActiveWindow(dialog);
        field->setFocus(Qt::OtherFocusReason);
        if (script.copyName) {
            field->selectAll();
            harness::key(Qt::Key_C, Qt::ControlModifier);
        }
        if (script.cancel) {
            box->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        if (!script.typed.isNull())
            field->setText(script.typed);
        if (!script.dirOnAccept.isEmpty())
            QObject::connect(dialog, &QDialog::accepted,
                             [path = script.dirOnAccept] { QDir().mkdir(path); });
        box->button(QDialogButtonBox::Save)->click();
        if (dialog->isVisible()) {
            seen.error = QStringLiteral("the dialog stayed open");
            dialog->reject();
        }
    });
    command();
    return seen;
}

inline Seen run(QAction* command, const Script& script)
{
    return run([command] { command->trigger(); }, script);
}

} // namespace harness
