#pragma once
// The icons of every file in a folder (and its subfolders), read on worker threads: one thread
// walks the folder (see FolderWalk.h) and hands each file it finds to the readers, one per
// processor, which render each icon of the file at the gallery's size and hand the file back to
// the object's own thread as it is done. Each file is read under its own work meter, with the
// window's own work for every icon charged first, as a load in the main window is (see
// WorkMeter.h): no file, however it is crafted, holds up the scan for more than a fraction of a
// second, and a file's renderings take at most what its budget pays for in pixels.
//
// The same readers render icons again on request (a gallery that let an image go to keep its
// memory bounded, or that changed its size), ahead of the files still to be read.

#include "platform/shell/FileIdentity.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glyph {

// One file's icons as the readers rendered them.
struct ScannedFile {
    QByteArray path;     // the folder's path, "/", the path below it
    QByteArray relative; // below the folder
    FileIdentity identity{};
    size_t iconCount = 0;
    int pixels = 0; // the size the images were rendered at
    // The icons rendered (each from 0), and their images in the same order: Format_ARGB32_
    // Premultiplied, pixels x pixels; a null image for an icon with no image that can be shown.
    std::vector<size_t> icons;
    std::vector<QImage> images;
    bool again = false; // rendered again on request, not found by the scan
    bool stale = false; // rendered again: the file is no longer the one scanned (nothing rendered)
};

// A request to render icons of a file found earlier, at a size.
struct RenderRequest {
    QByteArray path;
    QByteArray relative;
    FileIdentity identity{};
    size_t iconCount = 0;
    std::vector<size_t> icons;
    int pixels = 0;
};

class FolderIconScan : public QObject {
    Q_OBJECT
public:
    struct Options {
        QByteArray folder;
        bool subfolders = true;
        bool hiddenFolders = false; // folders whose name starts with "."
        // Whether a file of this name (bytes) is read; called on the walking thread only.
        std::function<bool(const std::string& name)> wanted;
        int pixels = 32;      // the size icons are rendered at, in device pixels
        unsigned readers = 0; // reading threads; 0: one per processor
    };

    struct Counts {
        size_t found = 0;      // files the walk handed to the readers
        size_t done = 0;       // files the readers have finished with, read or not
        size_t read = 0;       // files read whole (with icons or without)
        size_t icons = 0;      // icons in the files read
        size_t skipped = 0;    // folders and files that could not be read, and FIFOs, devices and
                               // sockets whose names the mask takes (never opened)
        int folderError = 0;   // the folder itself could not be listed (an errno), else 0
        bool finished = false; // the walk and every reading have ended (stopped or not)
    };

    // Starts at once.
    explicit FolderIconScan(Options options, QObject* parent = nullptr);
    // Stops and waits for the threads: at most each reader's current file (or rendering).
    ~FolderIconScan() override;
    FolderIconScan(const FolderIconScan&) = delete;
    FolderIconScan& operator=(const FolderIconScan&) = delete;

    // Ends the walk, leaves the files not yet read unread and stops each file being read at its
    // next icon. Rendering on request goes on.
    void stop();
    Counts counts() const;

    // Renders the icons of `request` again, ahead of the files still to be read.
    void render(RenderRequest request);

    // What has been read or rendered since the last call, in the order it was done.
    std::vector<ScannedFile> take();

signals:
    // Something is there to take (raised once until take() is called).
    void arrived();
    // The walk and every reading have ended (raised once, also after stop()).
    void finished();

private:
    void walk();
    void readLoop();
    void readFile(const std::string& relative);
    void renderAgain(const RenderRequest& request);
    void hand(ScannedFile file);
    void handLocked(ScannedFile file); // with the lock held
    // With the lock held: raises finished() once the walk and every reading have ended.
    void checkFinished();
    QByteArray pathOf(const std::string& relative) const;

    Options options_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::string> files_;
    std::deque<RenderRequest> requests_;
    std::vector<ScannedFile> arrivals_;
    Counts counts_;
    size_t reading_ = 0;    // files being read now
    bool walking_ = true;   // the walk has not ended
    bool quitting_ = false; // the destructor runs: the readers end
    bool announced_ = false;
    std::vector<std::jthread> readers_;
    std::jthread walker_; // started last, joined first
};

} // namespace glyph
