#include "platform/shell/IconRenderer.h"

#include "platform/shell/ArgbImage.h"

#include <exception>

namespace glyph {

bool IconRenderer::Identity::operator==(const Identity& o) const
{
    return device == o.device && inode == o.inode && size == o.size
           && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
}

std::optional<IconRenderer::Identity> IconRenderer::identityOf(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::unique_ptr<IconRenderer> IconRenderer::forFile(const QByteArray& path, size_t iconCount)
{
    const auto identity = identityOf(path);
    if (!identity || iconCount == 0)
        return nullptr;
    return std::unique_ptr<IconRenderer>(new IconRenderer(path, *identity, iconCount));
}

IconRenderer::IconRenderer(QByteArray path, Identity identity, size_t iconCount)
    : path_(std::move(path)), identity_(identity), iconCount_(iconCount)
{
    idle_.setSingleShot(true);
    idle_.setInterval(kIdleCloseMs);
    QObject::connect(&idle_, &QTimer::timeout, [this] { close(); });
}

IconRenderer::~IconRenderer() = default;

IconFile* IconRenderer::file()
{
    if (!file_ && !stale_) {
        // The same file, unchanged since the load: otherwise slot k could show another icon.
        const auto now = identityOf(path_);
        if (now && *now == identity_)
            file_ = IconFile::open(path_.constData());
        if (file_ && file_->iconCount() == iconCount_)
            ++openings_;
        else {
            file_.reset();
            stale_ = true;
        }
    }
    if (file_)
        idle_.start(); // (re)starts the countdown to closing
    return file_.get();
}

void IconRenderer::close()
{
    if (!file_)
        return;
    closedWork_ += file_->work();
    file_.reset();
}

QImage IconRenderer::render(size_t icon, int size)
{
    if (icon >= iconCount_ || size < 1)
        return {};
    // Called while a view paints, where nothing may throw: a rendering that fails (out of
    // memory) leaves the view the load's image.
    try {
        IconFile* const open = file();
        if (!open)
            return {};
        return sharedQImage(open->images(icon).render(size).image);
    } catch (const std::exception&) {
        return {};
    }
}

ExtractionWork IconRenderer::work() const
{
    ExtractionWork total = closedWork_;
    if (file_)
        total += file_->work();
    return total;
}

} // namespace glyph
