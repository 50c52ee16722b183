#pragma once
// The texts of the file-system errors the program reports, in Japanese, as the rest of its
// messages: what could not be done, naming the folder or file, then the reason. The reasons come
// from a table of the errors that the file-system calls (chdir, opendir, readdir, stat, open,
// write, rename...) can return; any other error gets a general form with its number and name.

#include <QByteArray>
#include <QString>

class EInOutError;

namespace glyph {

// What the failed call was doing.
enum class FileAction {
    OpenFolder,  // opening a folder to list it
    ReadFolder,  // reading the names of an open folder
    EnterFolder, // making a folder the current directory
};

// The reason for the system's error code, without a closing period (the error report adds one):
// "アクセスが拒否されました" for EACCES, "システム エラー 71 (EPROTO) が発生しました" for an
// error outside the table.
QString systemErrorReason(int errorCode);

// "フォルダー PATH を開けません。" (or the sentence of the action), a line break, and the reason.
// The path is shown as file names are (see fileNameText).
QString systemErrorMessage(FileAction action, const QByteArray& path, int errorCode);

// The input/output exception for the failed action, carrying that message and the error code.
EInOutError inOutError(FileAction action, const QByteArray& path, int errorCode);

} // namespace glyph
