#pragma once
// The main window's layout rules read back from its widgets' geometry, for the offscreen tests and
// the end-to-end test under a window manager: the aligned controls tile the client area without
// gaps or overlaps, the left pane's anchored controls keep their distances, and the directory and
// file lists fill the inner panel. Each broken rule is one line of the result.

#include "forms/main/Main.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TDriveComboBox.h"
#include "platform/vcl/TFileListBox.h"
#include "platform/vcl/TFilterComboBox.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSplitter.h"
#include "platform/vcl/TStatusBar.h"

#include <QRect>
#include <QStringList>
#include <QWidget>

namespace layout_checks {

inline QString text(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Siblings listed in order must sit edge to edge along one axis, spanning `span` exactly.
inline void tile(QStringList& faults, const QList<QWidget*>& row, bool vertical, const QRect& span)
{
    int at = vertical ? span.top() : span.left();
    for (QWidget* w : row) {
        const QRect g = w->geometry();
        const bool placed =
            vertical ? g.top() == at && g.left() == span.left() && g.width() == span.width()
                     : g.left() == at && g.top() == span.top() && g.height() == span.height();
        if (!placed || (vertical ? g.height() : g.width()) < 0)
            faults << QStringLiteral("%1 at %2 does not continue the row at %3 within %4")
                          .arg(w->objectName(), text(g))
                          .arg(at)
                          .arg(text(span));
        at = vertical ? g.bottom() + 1 : g.right() + 1;
    }
    if (at != (vertical ? span.bottom() + 1 : span.right() + 1))
        faults << QStringLiteral("the row ending with %1 stops at %2, short of %3")
                      .arg(row.last()->objectName())
                      .arg(at)
                      .arg(text(span));
}

inline void expect(QStringList& faults, const QWidget* w, const QRect& wanted)
{
    if (w->geometry() != wanted)
        faults << QStringLiteral("%1 at %2, expected %3")
                      .arg(w->objectName(), text(w->geometry()), text(wanted));
}

inline QStringList check(const TForm1& form)
{
    QStringList faults;
    QWidget* client = form.centralWidget();
    // The window level: panel, splitter, large view, splitter, small view across the client area.
    tile(faults, {form.Panel1, form.Splitter3, form.ListView1, form.Splitter1, form.ListView2},
         false, client->rect());
    // The status bar right under the client area, across the whole width.
    if (form.StatusBar1->geometry().top() != client->geometry().bottom() + 1
        || form.StatusBar1->width() != client->width() || form.StatusBar1->height() != 19)
        faults << QStringLiteral("StatusBar1 at %1 under the client area %2")
                      .arg(text(form.StatusBar1->geometry()), text(client->geometry()));
    // The left pane: drive list 1 pixel in with 2 on the right, the inner panel 24 from the top
    // and 27 from the bottom, the filter box 3 pixels above the bottom.
    const int w = form.Panel1->width();
    const int h = form.Panel1->height();
    expect(faults, form.DriveComboBox1, QRect(1, 1, w - 3, 18));
    expect(faults, form.Panel2, QRect(0, 24, w, h - 24 - 27));
    expect(faults, form.FilterComboBox1, QRect(1, h - 3 - 20, w, 20));
    // The inner panel: directory list, splitter and file list from top to bottom, full width.
    tile(faults, {form.DirectoryListBox1, form.Splitter2, form.FileListBox1}, true,
         form.Panel2->rect());
    return faults;
}

} // namespace layout_checks
