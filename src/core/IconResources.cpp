/*
 * Finds the icon or cursor groups of a file and resolves each group's entries to the byte ranges
 * of their images. The constructor settles the container kind and lists the groups; names, entries
 * and the table of images by ID are worked out when asked for. An executable's group entries name
 * images by ID, which groupEntries() looks up in that sorted table, while an icon file's entries
 * are read once at construction and returned as they are.
 */
#include "core/IconResources.h"

#include "core/NeResources.h"
#include "core/PeResources.h"
#include "core/TextEncoding.h"

#include <algorithm>
#include <cstdint>

namespace glyph {

namespace {
constexpr uint16_t kResourceTypeCursor = 1;
constexpr uint16_t kResourceTypeGroupCursor = 12;
} // namespace

IconResources::IconResources(const ByteSource& source, IconKind kind)
    : source_(source), iconKind_(kind)
{
    // The order decides: an icon file's directory is tried only when neither resource format
    // opens, so an executable without groups stays Pe or Ne with a count of 0.
    if ((directory_ = openPeResources(source)))
        kind_ = ContainerKind::Pe;
    else if ((directory_ = openNeResources(source)))
        kind_ = ContainerKind::Ne;
    if (directory_) {
        const uint16_t type =
            kind == IconKind::Icons ? kResourceTypeGroupIcon : kResourceTypeGroupCursor;
        groups_ = directory_->list(type, kMaxIconsPerFile);
        return;
    }
    if (auto entries = readIcoDirectory(source, kind)) {
        kind_ = ContainerKind::Ico;
        icoEntries_ = std::move(*entries);
    }
}

IconResources::~IconResources() = default;

size_t IconResources::groupCount() const
{
    return kind_ == ContainerKind::Ico ? 1 : groups_.size();
}

GroupName IconResources::groupName(size_t group) const
{
    if (kind_ == ContainerKind::Ico || group >= groups_.size())
        return std::monostate();
    if (const auto* id = std::get_if<uint16_t>(&groups_[group].name))
        return *id;
    const StoredName& stored = std::get<StoredName>(groups_[group].name);
    // UTF-16 turns into at most 3 UTF-8 bytes per unit (a surrogate pair into 4 per 2 units).
    const uint64_t most = stored.utf16 ? stored.chars.length / 2 * 3 : stored.chars.length;
    // The worst case is tested before the name is read: 10 bytes of UTF-16 are 5 units, so at most
    // 15 bytes. As nameBytes_ grows only by text that passed this test, the subtraction cannot
    // wrap.
    if (most > kMaxNameBytesPerFile - nameBytes_ || !source_.affords(Work::NameByte, most))
        return std::monostate();
    const auto chars = source_.readBytes(stored.chars.offset, stored.chars.length);
    if (!chars)
        return std::monostate();
    std::string text =
        stored.utf16 ? utf16LeToUtf8(*chars) : std::string(chars->begin(), chars->end());
    if (!source_.charge(Work::NameByte, text.size()))
        return std::monostate();
    // Names are not cached, so asking for the same one twice counts twice toward the cap.
    nameBytes_ += text.size();
    return text;
}

std::optional<ByteRange> IconResources::groupDirectory(size_t group) const
{
    if (kind_ == ContainerKind::Ico || group >= groups_.size())
        return std::nullopt;
    return groups_[group].data;
}

std::vector<IconDirectoryEntry> IconResources::groupEntries(size_t group) const
{
    if (kind_ == ContainerKind::Ico)
        return group == 0 ? icoEntries_ : std::vector<IconDirectoryEntry>();
    std::vector<IconDirectoryEntry> entries;
    if (group >= groups_.size() || !groups_[group].data)
        return entries;
    const std::vector<IconById>& icons = iconsById();
    const std::vector<GroupEntry> listed =
        readGroupEntries(source_, *groups_[group].data, iconKind_);
    entries.reserve(listed.size());
    for (const GroupEntry& stored : listed) {
        // lower_bound lands on the first of several equal IDs, which the stable sort in
        // iconsById() made the first one stored.
        const auto it =
            std::lower_bound(icons.begin(), icons.end(), stored.id,
                             [](const IconById& icon, uint16_t v) { return icon.id < v; });
        // The entry is added before its image is looked up, so one without an image still keeps
        // its place in the directory's order.
        IconDirectoryEntry& entry =
            entries.emplace_back(IconDirectoryEntry{stored.fields, std::nullopt});
        if (it == icons.end() || it->id != stored.id || !it->data)
            continue;
        if (iconKind_ == IconKind::Icons) {
            entry.image = it->data;
            continue;
        }
        // A cursor's resource starts with its hotspot; the image follows it.
        const auto head =
            source_.readBytes(it->data->offset, std::min(it->data->length, CursorHotspot::kSize));
        const auto hotspot = head ? CursorHotspot::read(*head) : std::nullopt;
        if (!hotspot)
            continue;
        entry.fields.planes = hotspot->x;
        entry.fields.bitCount = hotspot->y;
        // The subtraction relies on the hotspot having been read in full, which shows that the
        // resource is at least that long.
        entry.image = ByteRange{it->data->offset + CursorHotspot::kSize,
                                it->data->length - CursorHotspot::kSize};
    }
    return entries;
}

// Needs directory_ to be set; groupEntries() ensures this by returning early for icon files and
// for group numbers out of range.
const std::vector<IconResources::IconById>& IconResources::iconsById() const
{
    if (!iconsById_) {
        std::vector<IconById> icons;
        const uint16_t type =
            iconKind_ == IconKind::Icons ? kResourceTypeIcon : kResourceTypeCursor;
        for (NamedResource& icon : directory_->list(type, SIZE_MAX)) {
            // Resources named by a string are left out, since a group entry can refer to an image
            // only by number.
            if (const auto* id = std::get_if<uint16_t>(&icon.name))
                icons.push_back({*id, icon.data});
        }
        // Stability keeps duplicates in stored order: IDs 3, 1, 3 become 1, then the first 3, then
        // the second.
        std::stable_sort(icons.begin(), icons.end(),
                         [](const IconById& a, const IconById& b) { return a.id < b.id; });
        iconsById_ = std::move(icons);
    }
    return *iconsById_;
}

} // namespace glyph
