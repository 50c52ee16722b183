#pragma once
// Our stand-in for the Windows shell's dropped files.
//
// DragAcceptFiles makes a window take files dropped on it from the desktop or a file manager. Each
// drop that carries at least one local file becomes a drop handle (HDROP) holding the local paths
// as the file system's bytes, in the order the drag source gave them; the window receives it as
// the message WM_DROPFILES (a WindowMessageEvent, wParam = the handle), sent synchronously. The
// receiver reads the names with DragQueryFileA and finishes the handle with DragFinish. A handle
// the receiver did not finish while handling the message is released by the shell on return.
//
// For the GUI thread only, like the events it comes from.

#include <cstdint>

class QObject;
namespace glyph {
struct ShellDrop;
}

using HDROP = glyph::ShellDrop*;
using HWND = QObject*;
using UINT = unsigned int;

constexpr UINT WM_DROPFILES = 0x233;

// Turns drops on the window into WM_DROPFILES messages (accept), or stops it (not accept). A
// widget is also told to accept drops (its acceptDrops property); a QWindow takes them anyway.
// Drags are accepted as copies, and only while they carry a local file.
void DragAcceptFiles(HWND window, bool accept);

// index 0xFFFFFFFF: the number of names. Otherwise name `index`: with a null buffer, its length in
// bytes; else copies at most size - 1 bytes of it into buffer, adds the terminating zero and
// returns the number of bytes copied (without the zero). 0 for an index out of range, a size of
// 0, or a handle that is not live.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);

// Releases the drop handle. Finishing a handle that is not live does nothing (but is counted).
void DragFinish(HDROP drop);

// For tests: the drop handles alive now, and the DragFinish calls made so far.
namespace glyph {
long liveDropHandleCount();
long dragFinishCount();
} // namespace glyph
