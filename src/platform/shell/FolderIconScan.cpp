/*
 * One walking thread fills a queue of file names, and a pool of readers empties it, leaving
 * rendered files in a list that take() hands over. The queues, counts and flags are shared under
 * one mutex; only the stop flag is atomic, so that the walk and the rendering loops can see it
 * without the lock. Readers sleep on a condition variable until there is a file, a request or the
 * order to quit. Signals are queued to the object's own thread, and the end is announced from
 * whichever step happens to complete last.
 */
#include "platform/shell/FolderIconScan.h"

#include "core/FolderWalk.h"
#include "core/IconFile.h"
#include "platform/shell/ArgbImage.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <exception>
#include <utility>

namespace glyph {

namespace {

// An icon's rendering as the gallery keeps it: premultiplied (drawn without a conversion), a
// null image when the icon has no image that can be shown.
QImage galleryImage(const RenderedIcon& rendered)
{
    if (!rendered.source)
        return {};
    return sharedQImage(rendered.image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

FolderIconScan::FolderIconScan(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options))
{
    const unsigned readers = options_.readers > 0
                                 ? options_.readers
                                 : unsigned(std::max(1, QThread::idealThreadCount()));
    for (unsigned i = 0; i < readers; ++i)
        readers_.emplace_back([this] { readLoop(); });
    walker_ = std::jthread([this] { walk(); });
}

FolderIconScan::~FolderIconScan()
{
    stopping_ = true;
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a reader between testing its wait condition and falling
        // asleep cannot miss the wake-up that follows.
        quitting_ = true;
    }
    work_.notify_all();
    if (walker_.joinable())
        walker_.join();
    for (std::jthread& reader : readers_)
        if (reader.joinable())
            reader.join();
}

void FolderIconScan::stop()
{
    stopping_ = true;
    std::lock_guard lock(mutex_);
    files_.clear();
    // Needed here because the walk may be over and the readers busy with requests only, in which
    // case no thread would check for the end again.
    checkFinished();
}

FolderIconScan::Counts FolderIconScan::counts() const
{
    std::lock_guard lock(mutex_);
    return counts_;
}

void FolderIconScan::render(RenderRequest request)
{
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    work_.notify_one();
}

std::vector<ScannedFile> FolderIconScan::take()
{
    std::lock_guard lock(mutex_);
    // Reset under the lock that empties the list, so a file arriving later raises a new signal.
    // Three files arriving before one take() cost one signal and come back together.
    announced_ = false;
    return std::exchange(arrivals_, {});
}

QByteArray FolderIconScan::pathOf(const std::string& relative) const
{
    QByteArray path = options_.folder;
    // A folder "/" with "a.ico" gives "/a.ico", not "//a.ico"; "/opt" gives "/opt/a.ico".
    if (!path.endsWith('/'))
        path += '/';
    return path + QByteArray::fromStdString(relative);
}

void FolderIconScan::walk()
{
    class Visitor final : public WalkVisitor {
    public:
        explicit Visitor(FolderIconScan& scan) : scan_(scan) {}
        void file(const std::string& relativePath) override
        {
            {
                std::lock_guard lock(scan_.mutex_);
                // Tested under the lock: stop() raises the flag before it clears the queue, so no
                // name can slip in after the clearing.
                if (scan_.stopping_)
                    return;
                scan_.files_.push_back(relativePath);
                ++scan_.counts_.found;
            }
            scan_.work_.notify_one();
        }
        void skipped(const std::string&, WalkSkip, int) override
        {
            std::lock_guard lock(scan_.mutex_);
            ++scan_.counts_.skipped;
        }

    private:
        FolderIconScan& scan_;
    };

    WalkOptions walk;
    walk.subfolders = options_.subfolders;
    walk.hiddenFolders = options_.hiddenFolders;
    walk.wanted = options_.wanted;
    walk.stop = &stopping_;
    Visitor visitor(*this);
    int error = 0;
    const bool listed = walkFolder(options_.folder.toStdString(), walk, visitor, error);
    std::lock_guard lock(mutex_);
    if (!listed)
        counts_.folderError = error;
    walking_ = false;
    checkFinished();
}

void FolderIconScan::readLoop()
{
    for (;;) {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return quitting_ || !requests_.empty() || !files_.empty(); });
        if (quitting_)
            return;
        // Requests go first and are not counted in reading_, so finished() can be raised while
        // some are still waiting or being rendered.
        if (!requests_.empty()) {
            const RenderRequest request = std::move(requests_.front());
            requests_.pop_front();
            lock.unlock();
            renderAgain(request);
            continue;
        }
        const std::string relative = std::move(files_.front());
        files_.pop_front();
        // Counted under the same lock as the removal from the queue; otherwise another thread
        // could find the queue empty and nothing being read, and announce the end too early.
        ++reading_;
        lock.unlock();
        readFile(relative);
        // readFile takes the lock itself, so it runs unlocked. Its result is stored before
        // reading_ drops, so a file's icons are there to take before finished() is raised.
        lock.lock();
        --reading_;
        checkFinished();
    }
}

void FolderIconScan::readFile(const std::string& relative)
{
    ScannedFile scanned;
    scanned.path = pathOf(relative);
    scanned.relative = QByteArray::fromStdString(relative);
    scanned.pixels = options_.pixels;
    // Stays false when the path is not a regular file or cannot be opened, which counts the file
    // as skipped below.
    bool whole = false;
    try {
        const auto identity = FileIdentity::of(scanned.path.constData());
        const auto file = identity ? IconFile::open(scanned.path.constData()) : nullptr;
        if (file) {
            scanned.identity = *identity;
            scanned.iconCount = file->iconCount();
            // The window's own work for every icon is paid first, as the main window's load
            // pays it; the renderings get what is left of the file's budget.
            file->meter()->charge(Work::IconHanded, scanned.iconCount);
            scanned.icons.reserve(scanned.iconCount);
            scanned.images.reserve(scanned.iconCount);
            for (size_t k = 0; k < scanned.iconCount && !stopping_; ++k) {
                scanned.icons.push_back(k);
                scanned.images.push_back(galleryImage(file->images(k).render(scanned.pixels)));
            }
            // A file stopped before its last icon is left out; one that changed while it was
            // read is counted as not read.
            if (stopping_ && scanned.icons.size() < scanned.iconCount)
                return;
            whole = !file->readFailed();
        }
    } catch (const std::exception&) {
        whole = false; // out of memory: the file is counted as not read
    }
    std::lock_guard lock(mutex_);
    ++counts_.done;
    if (!whole) {
        ++counts_.skipped;
        return;
    }
    ++counts_.read;
    counts_.icons += scanned.iconCount;
    // A file without icons adds one to done and to read but is not handed over.
    if (scanned.iconCount > 0)
        handLocked(std::move(scanned));
}

void FolderIconScan::renderAgain(const RenderRequest& request)
{
    ScannedFile scanned;
    scanned.path = request.path;
    scanned.relative = request.relative;
    scanned.identity = request.identity;
    scanned.iconCount = request.iconCount;
    scanned.pixels = request.pixels;
    scanned.again = true;
    try {
        // Only the file that was scanned, unchanged: otherwise icon k could be another icon.
        const auto now = FileIdentity::of(request.path.constData());
        const auto file =
            now && *now == request.identity ? IconFile::open(request.path.constData()) : nullptr;
        if (!file || file->iconCount() != request.iconCount) {
            scanned.stale = true;
        } else {
            file->meter()->charge(Work::IconHanded, request.icons.size());
            for (const size_t k : request.icons) {
                if (k >= request.iconCount)
                    continue;
                scanned.icons.push_back(k);
                scanned.images.push_back(galleryImage(file->images(k).render(request.pixels)));
            }
            scanned.stale = file->readFailed();
        }
    } catch (const std::exception&) {
        // Both lists are emptied together, as an exception may strike between the two push_backs
        // and leave them unequal. The request is still answered, with no images.
        scanned.icons.clear();
        scanned.images.clear();
    }
    if (scanned.stale) {
        scanned.icons.clear();
        scanned.images.clear();
    }
    hand(std::move(scanned));
}

void FolderIconScan::hand(ScannedFile file)
{
    std::lock_guard lock(mutex_);
    handLocked(std::move(file));
}

// Queued delivery matters twice: the caller is a reader thread, and it holds the mutex that a
// receiver calling take() must lock.
void FolderIconScan::handLocked(ScannedFile file)
{
    arrivals_.push_back(std::move(file));
    if (!std::exchange(announced_, true))
        QMetaObject::invokeMethod(this, &FolderIconScan::arrived, Qt::QueuedConnection);
}

void FolderIconScan::checkFinished()
{
    // An empty queue alone proves nothing: the walk may still add names, and a reader may still
    // hold the last file. The finished flag keeps the signal to one.
    if (counts_.finished || walking_ || reading_ > 0 || !files_.empty())
        return;
    counts_.finished = true;
    QMetaObject::invokeMethod(this, &FolderIconScan::finished, Qt::QueuedConnection);
}

} // namespace glyph
