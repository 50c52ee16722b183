#include "platform/shell/DropFiles.h"

#include "platform/shell/WindowMessage.h"

#include <QByteArray>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

struct glyph::ShellDrop {
    std::uint64_t serial; // tells a handle from a later one at the same address
    std::vector<QByteArray> names;
};

namespace {

std::unordered_map<HDROP, std::unique_ptr<glyph::ShellDrop>>& liveDrops()
{
    static std::unordered_map<HDROP, std::unique_ptr<glyph::ShellDrop>> drops;
    return drops;
}

long finishCalls = 0;

const glyph::ShellDrop* live(HDROP drop)
{
    const auto found = liveDrops().find(drop);
    return found == liveDrops().end() ? nullptr : found->second.get();
}

HDROP newDrop(std::vector<QByteArray> names)
{
    static std::uint64_t lastSerial = 0;
    auto drop =
        std::make_unique<glyph::ShellDrop>(glyph::ShellDrop{++lastSerial, std::move(names)});
    const HDROP handle = drop.get();
    liveDrops().emplace(handle, std::move(drop));
    return handle;
}

// Releases a delivered drop on scope exit unless its receiver finished it.
class UnfinishedDropRelease {
public:
    explicit UnfinishedDropRelease(HDROP drop) : drop_(drop), serial_(drop->serial) {}
    ~UnfinishedDropRelease()
    {
        const glyph::ShellDrop* still = live(drop_);
        if (still && still->serial == serial_)
            liveDrops().erase(drop_);
    }
    UnfinishedDropRelease(const UnfinishedDropRelease&) = delete;
    UnfinishedDropRelease& operator=(const UnfinishedDropRelease&) = delete;

private:
    HDROP drop_;
    std::uint64_t serial_;
};

bool isThisHost(const QString& host)
{
    return host.isEmpty() || host == QLatin1String("localhost")
           || host == QSysInfo::machineHostName();
}

// The path of a local file URL as the file system's bytes; empty for any other URL. The URL's
// percent-encoding is decoded straight to bytes rather than through QString, so that names that
// are not UTF-8 (Shift-JIS from a Japanese archive, say) arrive as they are on disk.
QByteArray localPath(const QUrl& url)
{
    if (!url.isLocalFile() || !isThisHost(url.host()))
        return {};
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return path.contains('\0') ? QByteArray() : path;
}

std::vector<QByteArray> localPaths(const QMimeData* mime)
{
    std::vector<QByteArray> paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        QByteArray path = localPath(url);
        if (!path.isEmpty())
            paths.push_back(std::move(path));
    }
    return paths;
}

bool carriesLocalFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.begin(), urls.end(),
                       [](const QUrl& url) { return !localPath(url).isEmpty(); });
}

// Takes the files as a copy, never as a move: the drag source must not delete what it dropped.
bool acceptAsCopy(QDropEvent* event)
{
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void deliverDrop(QObject* window, std::vector<QByteArray> paths)
{
    const HDROP drop = newDrop(std::move(paths));
    const UnfinishedDropRelease release(drop);
    glyph::sendWindowMessage(window, WM_DROPFILES, reinterpret_cast<std::uintptr_t>(drop), 0);
}

// Whether the drag began in the window itself (an icon dragged out of one of its views): the
// window takes only files from elsewhere, never its own icons back as files to load.
bool fromThisWindow(const QDropEvent* event, QObject* window)
{
    for (const QObject* from = event->source(); from; from = from->parent())
        if (from == window)
            return true;
    return false;
}

// The event filter DragAcceptFiles puts on a window. A child of the window, so it goes with it.
class DropTarget : public QObject {
public:
    static constexpr const char* kName = "glyph-drop-target";

    explicit DropTarget(QObject* window) : QObject(window)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

    static DropTarget* of(QObject* window)
    {
        return dynamic_cast<DropTarget*>(
            window->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent())
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (fromThisWindow(drag, watched) || !carriesLocalFile(drag->mimeData())
                || !acceptAsCopy(drag))
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            std::vector<QByteArray> paths = localPaths(drop->mimeData());
            if (fromThisWindow(drop, watched) || paths.empty() || !acceptAsCopy(drop)) {
                drop->ignore();
                return true;
            }
            deliverDrop(watched, std::move(paths));
            return true;
        }
        default:
            return false;
        }
    }
};

// QWidget's property; a QWindow has none and takes drops without it.
void setAcceptDrops(QObject* window, bool accept)
{
    if (window->metaObject()->indexOfProperty("acceptDrops") >= 0)
        window->setProperty("acceptDrops", accept);
}

} // namespace

void DragAcceptFiles(HWND window, bool accept)
{
    if (!window)
        return;
    DropTarget* target = DropTarget::of(window);
    if (accept && !target) {
        new DropTarget(window); // owned by the window
    } else if (!accept && target) {
        // Possibly called from the drop's own handler: unhook now, free once that has returned.
        window->removeEventFilter(target);
        target->setObjectName(QString());
        target->deleteLater();
    }
    setAcceptDrops(window, accept);
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size)
{
    const glyph::ShellDrop* d = live(drop);
    if (!d)
        return 0;
    if (index == 0xFFFFFFFF)
        return UINT(d->names.size());
    if (index >= d->names.size())
        return 0;
    const QByteArray& name = d->names[index];
    if (!buffer)
        return UINT(name.size());
    if (size == 0)
        return 0;
    const UINT copied = std::min(UINT(name.size()), size - 1);
    std::memcpy(buffer, name.constData(), copied);
    buffer[copied] = '\0';
    return copied;
}

void DragFinish(HDROP drop)
{
    ++finishCalls;
    liveDrops().erase(drop);
}

long glyph::liveDropHandleCount()
{
    return long(liveDrops().size());
}

long glyph::dragFinishCount()
{
    return finishCalls;
}
