#pragma once
// Shared by the browser tests: directory trees built with raw byte names, the application object
// with its error reports collected, and user input on item views.

#include "platform/vcl/Application.h"

#include <QAbstractItemView>
#include <QByteArray>
#include <QComboBox>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace browsertest {

// A temporary directory removed with everything in it by byte names (QTemporaryDir alone cannot
// remove names that are not UTF-8), with its modes opened first.
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    const QByteArray& path() const { return path_; }
    QByteArray operator/(const QByteArray& name) const { return path_ + '/' + name; }

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

// Each returns false (and prints why) when the file system refuses.
bool makeFile(const QByteArray& path);
bool makeDirectory(const QByteArray& path);
bool makeFifo(const QByteArray& path);
bool makeSocket(const QByteArray& path);
bool makeSymlink(const QByteArray& target, const QByteArray& path);

// The application object of the test process; error reports are collected instead of shown.
class ReportLog {
public:
    ReportLog();
    ~ReportLog();
    QStringList reports;

private:
    int argc_ = 0;
    std::unique_ptr<TApplication> application_;
};

QStringList lineTexts(const QAbstractItemView* view);
int rowOfText(const QAbstractItemView* view, const QString& text);
// A left click (or double click) on the middle of a row.
void clickRow(QAbstractItemView* view, int row, bool doubleClick = false);

// How the user picks an entry of a drop-down list: from the opened list with the mouse, or with
// one arrow key while it is closed (so only a neighbour of the shown entry).
enum class Pick { Mouse, Key };
// False when the key cannot reach `row` in one step.
bool pickEntry(QComboBox* combo, int row, Pick how);

} // namespace browsertest
