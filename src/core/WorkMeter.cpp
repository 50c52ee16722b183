/*
 * Sets a file's work budget from its size and charges work against it, pricing every item of a
 * charge before any figure changes.
 */
#include "core/WorkMeter.h"

#include <algorithm>
#include <limits>

namespace glyph {

uint64_t workBudgetFor(uint64_t fileSize)
{
    const uint64_t room = kWorkCeiling - kWorkFloor;
    // Dividing first keeps the product from overflowing: room is 64,000,000 units, so files above
    // 1,000,000 bytes get the ceiling.
    const uint64_t scaled = fileSize > room / kWorkPerFileByte ? room : fileSize * kWorkPerFileByte;
    return kWorkFloor + scaled;
}

uint64_t WorkMeter::cost(std::initializer_list<WorkItem> items)
{
    constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
    uint64_t total = 0;
    for (const WorkItem& item : items) {
        const uint64_t unit = kWorkCost[size_t(item.kind)];
        uint64_t part = 0;
        if (item.amount != 0 && item.weight != 0) {
            // The weight is tested first so that unit * weight cannot wrap in the second test.
            if (item.weight > kMost / unit || item.amount > kMost / (unit * item.weight))
                return kMost;
            part = item.amount * item.weight * unit;
        }
        if (part > kMost - total)
            return kMost;
        total += part;
    }
    return total;
}

bool WorkMeter::affords(std::initializer_list<WorkItem> items) const
{
    return cost(items) <= left();
}

bool WorkMeter::charge(std::initializer_list<WorkItem> items)
{
    const uint64_t units = cost(items);
    // Keeps used at or below budget, without which left() would wrap around.
    if (units > left()) {
        ++figures_.refused;
        return false;
    }
    figures_.used += units;
    for (const WorkItem& item : items)
        figures_.amounts[size_t(item.kind)] += item.amount;
    return true;
}

} // namespace glyph
