/*
 * Keeps the gallery's sections sorted by path and holds their icon images within a byte budget.
 * Scan results and renderings enter through add(), which passes images to hold() and new sections
 * to merge(), then trims. During a paint image() hands out what is held and notes what is not;
 * endPaint() turns the notes into requests, one per section, whose answers come back through
 * add(). recent_, heldBytes_ and the icons' own fields describe the same set of images, so hold()
 * and release() change them together.
 */
#include "platform/vcl/IconGalleryModel.h"

#include "platform/system/FileNameText.h"

#include <algorithm>
#include <iterator>

namespace glyph {

namespace {

size_t bytesOf(const QImage& image)
{
    return size_t(image.sizeInBytes());
}

bool byRelative(const std::unique_ptr<IconGalleryModel::Section>& a,
                const std::unique_ptr<IconGalleryModel::Section>& b)
{
    return a->relative < b->relative; // QByteArray: bytewise
}

} // namespace

IconGalleryModel::IconGalleryModel(QObject* parent) : QObject(parent) {}

IconGalleryModel::~IconGalleryModel() = default;

void IconGalleryModel::clear()
{
    // recent_ and missing_ carry raw pointers to sections, so they are emptied along with them.
    // The signal goes out last, when a listener that lays itself out again finds no sections.
    recent_.clear();
    missing_.clear();
    sections_.clear();
    heldBytes_ = 0;
    emit cleared();
}

void IconGalleryModel::setPixels(int pixels)
{
    if (pixels == pixels_)
        return;
    pixels_ = pixels;
    for (const auto& section : sections_) {
        section->requested = false;
        for (Icon& icon : section->icons) {
            release(icon);
            // release() leaves Blank as it is, so the state is reset here too: an icon blank at
            // one size is asked for again at the next.
            icon.state = Icon::State::Unknown;
        }
    }
    emit imagesChanged();
}

void IconGalleryModel::setBudget(size_t bytes)
{
    budget_ = bytes;
    trim();
}

size_t IconGalleryModel::indexOf(const Section* section) const
{
    if (!section)
        return npos;
    // The search reads section->relative, so the pointer must still be alive. The final pointer
    // comparison rejects another section that has the same path.
    const auto at = std::lower_bound(
        sections_.begin(), sections_.end(), section->relative,
        [](const std::unique_ptr<Section>& s, const QByteArray& key) { return s->relative < key; });
    if (at == sections_.end() || at->get() != section)
        return npos;
    return size_t(at - sections_.begin());
}

IconGalleryModel::Section* IconGalleryModel::find(const QByteArray& relative) const
{
    const auto at = std::lower_bound(
        sections_.begin(), sections_.end(), relative,
        [](const std::unique_ptr<Section>& s, const QByteArray& key) { return s->relative < key; });
    return at != sections_.end() && (*at)->relative == relative ? at->get() : nullptr;
}

void IconGalleryModel::add(std::vector<ScannedFile> files)
{
    std::vector<std::unique_ptr<Section>> added;
    bool imagesArrived = false;
    for (ScannedFile& file : files) {
        Section* section = find(file.relative);
        if (file.again) {
            if (!section || !(section->identity == file.identity))
                continue; // a file of an earlier scan
            // The answer has come, whatever it holds, so a later paint may ask for this section's
            // other icons.
            section->requested = false;
            // Nothing rendered (the file changed, or the rendering failed): the icons stay as
            // they are, without asking again.
            if (file.stale || file.icons.empty()) {
                section->stale = true;
                imagesArrived = true;
                continue;
            }
        } else if (section) {
            continue; // found twice (cannot happen within one scan)
        } else {
            auto made = std::make_unique<Section>();
            made->path = file.path;
            made->relative = file.relative;
            made->text = fileNameText(file.relative);
            made->identity = file.identity;
            // Icons start as Unknown; those the scan brought no image for are rendered once they
            // are drawn.
            made->icons.resize(file.iconCount);
            section = made.get();
            added.push_back(std::move(made));
        }
        if (file.pixels != pixels_)
            continue; // rendered for another size: drawn again when needed
        for (size_t i = 0; i < file.icons.size() && i < file.images.size(); ++i) {
            if (file.icons[i] >= section->icons.size())
                continue;
            Icon& icon = section->icons[file.icons[i]];
            // hold() adds bytes and a list entry without looking for earlier ones, so an image
            // already held has to go first or it would be counted twice.
            release(icon);
            if (file.images[i].isNull()) {
                icon.state = Icon::State::Blank;
            } else {
                // What was asked for is on screen: it goes first, out of the trim's way. What a
                // scan found goes last: the first to go when the budget is spent.
                hold(*section, file.icons[i], std::move(file.images[i]), file.again);
            }
        }
        imagesArrived = true;
    }
    if (!added.empty())
        merge(std::move(added));
    // Trimming waits until the whole batch is in, so held bytes may exceed the budget during the
    // loop.
    trim();
    if (imagesArrived)
        emit imagesChanged();
}

void IconGalleryModel::merge(std::vector<std::unique_ptr<Section>> added)
{
    // Listeners must hear this while sections_ still has its old order; during the merge its
    // pointers are moved out one by one.
    emit aboutToInsert();
    std::sort(added.begin(), added.end(), byRelative);
    std::vector<std::unique_ptr<Section>> merged;
    merged.reserve(sections_.size() + added.size());
    // Only the owning pointers move. The sections keep their addresses, so the pointers in recent_
    // and in the views stay good.
    std::merge(std::make_move_iterator(sections_.begin()), std::make_move_iterator(sections_.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), byRelative);
    sections_ = std::move(merged);
    emit inserted();
}

void IconGalleryModel::hold(Section& section, size_t index, QImage image, bool drawnNow)
{
    Icon& icon = section.icons[index];
    heldBytes_ += bytesOf(image);
    icon.image = std::move(image);
    icon.state = Icon::State::Shown;
    icon.inRecent = true;
    if (drawnNow) {
        // The current paint's number keeps trim() from dropping the image before it has been
        // shown. paint_ starts at 1 and counts up, so the 0 given below marks an image as free to
        // go.
        icon.drawn = paint_;
        recent_.emplace_front(&section, index);
        icon.recent = recent_.begin();
    } else {
        icon.drawn = 0;
        recent_.emplace_back(&section, index);
        icon.recent = std::prev(recent_.end());
    }
}

// Also works on an icon that holds nothing: a null image counts 0 bytes, and a Blank icon stays
// Blank.
void IconGalleryModel::release(Icon& icon)
{
    if (icon.inRecent) {
        recent_.erase(icon.recent);
        icon.inRecent = false;
    }
    heldBytes_ -= bytesOf(icon.image);
    icon.image = QImage();
    if (icon.state == Icon::State::Shown)
        icon.state = Icon::State::Unknown;
}

void IconGalleryModel::trim()
{
    while (heldBytes_ > budget_ && !recent_.empty()) {
        // The pair is copied because release() erases the list node it came from. At 4 bytes a
        // pixel a 32 x 32 image takes 4096 bytes, so the default budget of 64 MiB holds 16384 of
        // them.
        const auto [section, index] = recent_.back();
        Icon& icon = section->icons[index];
        if (icon.drawn == paint_)
            break; // everything left was drawn by the last paint
        release(icon);
    }
}

void IconGalleryModel::beginPaint()
{
    ++paint_;
    missing_.clear();
}

QImage IconGalleryModel::image(Section& section, size_t index, bool& blank)
{
    Icon& icon = section.icons[index];
    blank = icon.state == Icon::State::Blank;
    if (icon.state == Icon::State::Shown) {
        icon.drawn = paint_;
        // splice() relinks the node without invalidating icon.recent, so the stored iterator needs
        // no update.
        recent_.splice(recent_.begin(), recent_, icon.recent);
        return icon.image;
    }
    if (icon.state == Icon::State::Unknown && !section.stale)
        missing_[&section].push_back(index);
    return {};
}

void IconGalleryModel::endPaint()
{
    for (auto& [section, icons] : missing_) {
        if (section->requested || !renderer_)
            continue;
        // Set before the call, so that an answer reaching add() during the call can clear it
        // again. While it is set, further missing icons are dropped here and noted anew by the
        // next paint that draws them.
        section->requested = true;
        RenderRequest request;
        request.path = section->path;
        request.relative = section->relative;
        request.identity = section->identity;
        request.iconCount = section->icons.size();
        request.icons = std::move(icons);
        request.pixels = pixels_;
        renderer_(std::move(request));
    }
    missing_.clear();
}

} // namespace glyph
