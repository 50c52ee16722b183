/*
 * Ties the owner's ids to Qt's cache keys. A lookup misses when the id is unknown or its pixmap
 * was evicted, and either way `make` supplies a fresh one.
 */
#include "platform/vcl/PixmapCacheEntries.h"

#include <algorithm>
#include <utility>

namespace glyph {

QPixmap PixmapCacheEntries::find(qint64 id, const std::function<QPixmap()>& make)
{
    QPixmap pixmap;
    const auto known = keys_.constFind(id);
    if (known != keys_.constEnd() && QPixmapCache::find(*known, &pixmap))
        return pixmap;
    pixmap = make();
    // A null pixmap also drops any stale key, so the next call runs `make` again.
    if (pixmap.isNull())
        keys_.remove(id);
    else
        keys_.insert(id, QPixmapCache::insert(pixmap)); // replaces an evicted entry's key
    return pixmap;
}

void PixmapCacheEntries::clear()
{
    for (const QPixmapCache::Key& key : std::as_const(keys_))
        QPixmapCache::remove(key); // nothing for a key whose pixmap was evicted
    keys_.clear();
}

int PixmapCacheEntries::count() const
{
    return int(std::count_if(keys_.cbegin(), keys_.cend(),
                             [](const QPixmapCache::Key& key) { return key.isValid(); }));
}

} // namespace glyph
