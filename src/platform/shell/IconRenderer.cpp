#include "platform/shell/IconRenderer.h"

#include "platform/shell/ArgbImage.h"
#include "platform/shell/ShellIcons.h"

#include <exception>

namespace glyph {

std::unique_ptr<IconRenderer> IconRenderer::forFile(const QByteArray& path, size_t iconCount)
{
    const auto identity = FileIdentity::of(path.constData());
    if (!identity || iconCount == 0)
        return nullptr;
    return std::unique_ptr<IconRenderer>(new IconRenderer(path, *identity, iconCount));
}

IconRenderer::IconRenderer(QByteArray path, FileIdentity identity, size_t iconCount)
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
        const auto now = FileIdentity::of(path_.constData());
        if (now && *now == identity_)
            file_ = IconFile::open(path_.constData(), nullptr, IconKind::Icons,
                                   openings_ == 0 ? takeExtractionMeter(identity_) : nullptr);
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

WorkFigures IconRenderer::work() const
{
    WorkFigures total = closedWork_;
    if (file_)
        total += file_->work();
    return total;
}

} // namespace glyph
