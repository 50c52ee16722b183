#pragma once
// The save dialog component: Qt's own file dialog (never the desktop's) in save mode, opened at
// every showing in the process's current directory, centred horizontally and a third of the way
// down the monitor of its parent window. It refuses, with a message, a name in a folder that does
// not exist (ofPathMustExist) and a name longer than the folder's file system takes. It opens no
// file while it lists folders and completes names: files are typed by their names alone. When it
// closes (with its overwrite question, if it asked one), its parent window is activated again and
// the control that had the focus there gets it back.

#include <QFlags>
#include <QObject>
#include <QString>

enum TOpenOption {
    ofOverwritePrompt = 0x1, // ask before replacing an existing file
    ofHideReadOnly = 0x2,    // Qt's dialog has no read-only check box to hide: no effect
    ofPathMustExist = 0x4,   // refuse a name in a folder that does not exist
    ofEnableSizing = 0x8,    // the dialog may be resized
};
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenOptions)

class TSaveDialog : public QObject {
    Q_OBJECT
public:
    explicit TSaveDialog(QObject* parent = nullptr);

    // Proposed in the name field (its file-name part); after a confirmed Execute, the full path.
    QString FileName;
    // Appended (after a dot) to a confirmed name that has no extension.
    QString DefaultExt;
    // Pairs "description|pattern[|description|pattern...]"; patterns are separated by ';'.
    QString Filter;
    TOpenOptions Options;

    // Shows the dialog modally, owned by the parent widget (if the parent is one). True when a
    // name was confirmed, false on cancel or close.
    bool Execute();
};
