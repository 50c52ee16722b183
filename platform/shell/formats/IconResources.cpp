/*
 * Presents the icons of a PE file, an NE file or a plain icon file through the same group calls.
 * The constructor tries the formats in that order and sets kind_, which decides whether later
 * calls use groups_ or icoImages_. groupImages() turns the IDs in a group's directory into byte
 * ranges through a table that iconsById() builds on first use. That table and the name budget
 * change inside const methods, so calls from several threads need a lock.
 */
#include "platform/shell/formats/IconResources.h"

#include "platform/shell/formats/IconDirectories.h"
#include "platform/shell/formats/NeResources.h"
#include "platform/shell/formats/PeResources.h"
#include "platform/shell/formats/TextEncoding.h"

#include <algorithm>
#include <cstdint>

namespace glyph {

IconResources::IconResources(const ByteSource& source) : source_(source)
{
    if ((directory_ = openPeResources(source)))
        kind_ = ContainerKind::Pe;
    else if ((directory_ = openNeResources(source)))
        kind_ = ContainerKind::Ne;
    // An executable without icons stops here too: it keeps its kind, has no groups and is not
    // tried as an icon file.
    if (directory_) {
        groups_ = directory_->list(kResourceTypeGroupIcon, kMaxIconsPerFile);
        return;
    }
    if (auto images = readIcoDirectory(source)) {
        kind_ = ContainerKind::Ico;
        icoImages_ = std::move(*images);
    }
}

IconResources::~IconResources() = default;

size_t IconResources::groupCount() const
{
    // An icon file counts as one icon, even if its image list is empty.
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
    // The worst case is checked before reading: a 20-byte UTF-16 name is 10 units and needs room
    // for 30 bytes. Only the real length is charged below, so nameBytes_ stays within the limit
    // and the subtraction cannot wrap.
    if (most > kMaxNameBytesPerFile - nameBytes_)
        return std::monostate();
    const auto chars = source_.readBytes(stored.chars.offset, stored.chars.length);
    if (!chars)
        return std::monostate();
    std::string text = stored.utf16 ? utf16LeToUtf8(*chars) : std::string(chars->begin(), chars->end());
    nameBytes_ += text.size();
    return text;
}

std::optional<ByteRange> IconResources::groupDirectory(size_t group) const
{
    if (kind_ == ContainerKind::Ico || group >= groups_.size())
        return std::nullopt;
    return groups_[group].data;
}

std::vector<std::optional<ByteRange>> IconResources::groupImages(size_t group) const
{
    if (kind_ == ContainerKind::Ico)
        return group == 0 ? icoImages_ : std::vector<std::optional<ByteRange>>();
    std::vector<std::optional<ByteRange>> images;
    if (group >= groups_.size() || !groups_[group].data)
        return images;
    const std::vector<IconById>& icons = iconsById();
    for (uint16_t id : readGroupIconIds(source_, *groups_[group].data)) {
        // Finds the first icon whose ID is not below the wanted one, which may be a different ID
        // or the end, hence the test that follows.
        const auto it = std::lower_bound(icons.begin(), icons.end(), id,
                                         [](const IconById& icon, uint16_t v) { return icon.id < v; });
        // An ID without an icon keeps its place as nullopt, so positions still match the
        // directory.
        images.push_back(it != icons.end() && it->id == id ? it->data : std::nullopt);
    }
    return images;
}

const std::vector<IconResources::IconById>& IconResources::iconsById() const
{
    // groupImages() comes here only with an entry of groups_, which is filled only when directory_
    // is set.
    if (!iconsById_) {
        std::vector<IconById> icons;
        for (NamedResource& icon : directory_->list(kResourceTypeIcon, SIZE_MAX)) {
            // Group directories refer to icons by number, so icons with a text name are left out.
            if (const auto* id = std::get_if<uint16_t>(&icon.name))
                icons.push_back({*id, icon.data});
        }
        // The search needs ascending IDs. A stable sort keeps duplicates in listed order, so the
        // first one listed is used.
        std::stable_sort(icons.begin(), icons.end(),
                         [](const IconById& a, const IconById& b) { return a.id < b.id; });
        iconsById_ = std::move(icons);
    }
    return *iconsById_;
}

} // namespace glyph
