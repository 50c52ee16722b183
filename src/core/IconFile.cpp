/*
 * Opens a file as a list of icons and picks, decodes and renders the images of each.
 * IconFile::images() reads a group's directory, probes its images and hands out an IconImages,
 * which ranks them for a wanted size and takes the first that decodes. Reads, ranking and group
 * visits are charged to one shared meter, and a refusal gives blank or empty results instead of an
 * error. Groups with the same directory share one state, including the choices already made.
 */
#include "core/IconFile.h"

#include "core/FileByteSource.h"
#include "core/ImageChoice.h"

namespace glyph {
namespace {
// Groups kept by directory (each at most kMaxEntriesPerGroup images).
constexpr size_t kGroupsKept = 8;
} // namespace

IconImages::IconImages(ImageStore& store, std::shared_ptr<Group> group)
    : store_(&store), group_(std::move(group))
{
}

// The slot is inserted as nullopt before ranking, so a size for which nothing decoded, or whose
// ranking the meter refused, is remembered and not tried again.
std::optional<size_t> IconImages::choice(int size)
{
    auto [it, inserted] = group_->choices.try_emplace(size);
    if (inserted && store_->charge(Work::EntryRanked, group_->infos.size())) {
        for (size_t index : rankImages(group_->infos, size)) {
            // The image is dereferenced unchecked: this relies on rankImages() giving only indexes
            // that have an info, and images() sets an info only where an image exists.
            if (store_->decodes(*group_->entries[index].image)) {
                it->second = index;
                break;
            }
        }
    }
    return it->second;
}

std::optional<ChosenImage> IconImages::chosen(int size)
{
    const auto index = choice(size);
    if (!index)
        return std::nullopt;
    const ImageInfo& info = *group_->infos[*index];
    return ChosenImage{int(*index) + 1, info.width, info.height, info.bpp};
}

RenderedIcon IconImages::render(int size)
{
    const auto index = choice(size);
    const SharedPixels image =
        index ? store_->render(*group_->entries[*index].image, size) : nullptr;
    // Reached both when no image was chosen and when the store could not render the chosen one;
    // either way no source is reported.
    if (!image)
        return {store_->blank(size), std::nullopt};
    return {image, chosen(size)};
}

SharedPixels IconImages::pixels(size_t index)
{
    const auto& range = group_->entries[index].image;
    return range ? store_->decoded(*range) : nullptr;
}

ImageFault IconImages::fault(size_t index)
{
    const auto& range = group_->entries[index].image;
    if (!range)
        return {ImageProblem::Missing};
    return store_->fault(*range);
}

// Unlike choice(), the result is not kept, so each call pays for the ranking again.
std::optional<size_t> IconImages::largest()
{
    if (!store_->charge(Work::EntryRanked, group_->infos.size()))
        return std::nullopt;
    for (size_t index : rankLargestFirst(group_->infos))
        if (store_->decodes(*group_->entries[index].image))
            return index;
    return std::nullopt;
}

std::unique_ptr<IconFile> IconFile::open(const char* path, std::string* whyNot, IconKind kind,
                                         std::shared_ptr<WorkMeter> meter)
{
    auto source = FileByteSource::open(path, whyNot);
    if (!source)
        return nullptr;
    return fromSource(std::move(source), kind, std::move(meter));
}

std::unique_ptr<IconFile> IconFile::fromSource(std::unique_ptr<ByteSource> source, IconKind kind,
                                               std::shared_ptr<WorkMeter> meter)
{
    if (!meter)
        meter = std::make_shared<WorkMeter>(workBudgetFor(source->size()));
    return std::unique_ptr<IconFile>(new IconFile(std::move(source), kind, std::move(meter)));
}

namespace {
// The source, charging `meter` from before its first read.
std::unique_ptr<ByteSource> metered(std::unique_ptr<ByteSource> source, WorkMeter* meter)
{
    source->setMeter(meter);
    return source;
}
} // namespace

// The initializers run in the order the members are declared: the meter must exist and be attached
// before resources_ is built, because that constructor already reads the source.
IconFile::IconFile(std::unique_ptr<ByteSource> source, IconKind kind,
                   std::shared_ptr<WorkMeter> meter)
    : meter_(std::move(meter)), source_(metered(std::move(source), meter_.get())),
      resources_(*source_, kind), store_(std::make_unique<ImageStore>(*source_))
{
}

std::shared_ptr<IconImages::Group> IconFile::overBudgetGroup() const
{
    auto group = std::make_shared<IconImages::Group>();
    group->overBudget = true;
    return group;
}

IconImages IconFile::images(size_t icon) const
{
    const std::optional<ByteRange> directory = resources_.groupDirectory(icon);
    // Icons without a directory of their own: the icon file's one icon, or a group that cannot
    // be read (which reads as a group without images).
    const bool shareable = directory.has_value() || kind() == ContainerKind::Ico;
    if (!source_->charge(Work::GroupVisited, 1))
        return IconImages(*store_, overBudgetGroup());
    if (shareable) {
        for (auto it = groups_.begin(); it != groups_.end(); ++it) {
            // For an icon file both sides are nullopt and compare equal, so its one icon is found
            // here too.
            if (it->first == directory) {
                // Splicing moves the list node without invalidating `it`, which is still used
                // below.
                groups_.splice(groups_.begin(), groups_, it);
                // The directory is not read again, but its entries are visited again: chosen
                // from, listed.
                if (!source_->charge(Work::EntryVisited, it->second->entries.size()))
                    return IconImages(*store_, overBudgetGroup());
                return IconImages(*store_, it->second);
            }
        }
    }
    auto group = std::make_shared<IconImages::Group>();
    // groupEntries() returns an empty list for a refused charge as for a bad directory; a rise in
    // the refusal count tells them apart.
    const uint64_t refusedBefore = meter_->figures().refused;
    group->entries = resources_.groupEntries(icon);
    group->overBudget = meter_->figures().refused != refusedBefore;
    group->infos.reserve(group->entries.size());
    // One info is pushed per entry, even for a missing image, so that an index means the same in
    // both vectors.
    for (const auto& entry : group->entries)
        group->infos.push_back(entry.image ? store_->probe(*entry.image) : std::nullopt);
    if (shareable) {
        groups_.emplace_front(directory, group);
        // The ninth group pushes out the one used longest ago; an IconImages still holding it
        // keeps it alive through its shared_ptr.
        if (groups_.size() > kGroupsKept)
            groups_.pop_back();
    }
    return IconImages(*store_, std::move(group));
}

} // namespace glyph
