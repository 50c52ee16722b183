#include "core/SectionMap.h"

#include <algorithm>
#include <set>

namespace glyph {

SectionMap::SectionMap(const std::vector<Section>& sections)
{
    // A sweep over the sections' start and end addresses, keeping the table positions of the
    // sections open at each point: between two points the first of them owns the addresses.
    struct Edge {
        uint64_t at;
        bool opens;
        uint32_t section;
    };
    std::vector<Edge> edges;
    edges.reserve(sections.size() * 2);
    for (uint32_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        if (s.virtualSpan == 0)
            continue;
        edges.push_back({s.virtualAddress, true, i});
        edges.push_back({uint64_t(s.virtualAddress) + s.virtualSpan, false, i});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });
    std::set<uint32_t> open;
    for (size_t e = 0; e < edges.size();) {
        const uint64_t at = edges[e].at;
        for (; e < edges.size() && edges[e].at == at; ++e) {
            if (edges[e].opens)
                open.insert(edges[e].section);
            else
                open.erase(edges[e].section);
        }
        if (open.empty() || e == edges.size())
            continue;
        const Section& owner = sections[*open.begin()];
        const uint64_t end = edges[e].at;
        if (!spans_.empty() && spans_.back().end == at
            && spans_.back().virtualAddress == owner.virtualAddress
            && spans_.back().rawOffset == owner.rawOffset)
            spans_.back().end = end; // the same section goes on
        else
            spans_.push_back({at, end, owner.virtualAddress, owner.rawOffset});
    }
}

std::optional<uint64_t> SectionMap::fileOffset(uint32_t rva) const
{
    // The last span that starts at or before the address.
    const auto after =
        std::upper_bound(spans_.begin(), spans_.end(), uint64_t(rva),
                         [](uint64_t v, const Span& span) { return v < span.start; });
    if (after == spans_.begin())
        return std::nullopt;
    const Span& span = *std::prev(after);
    if (rva >= span.end)
        return std::nullopt;
    return uint64_t(span.rawOffset) + (rva - span.virtualAddress);
}

} // namespace glyph
