#pragma once
// Pixmaps that one owner keeps in Qt's application-wide pixmap cache, each under an id of the
// owner's choosing. Qt's cache stays within its cost limit by evicting the pixmaps least recently
// used, but a pixmap inserted under a string key leaves that string in the cache's key table
// after its eviction, until the same string is looked up again: an owner whose keys are new for
// each load (its images are new) grows that table without end. These entries are held by
// QPixmapCache::Key instead, and leave the cache when the owner clears them or is destroyed.

#include <QHash>
#include <QPixmap>
#include <QPixmapCache>
#include <functional>

namespace glyph {

class PixmapCacheEntries {
public:
    PixmapCacheEntries() = default;
    ~PixmapCacheEntries() { clear(); }
    PixmapCacheEntries(const PixmapCacheEntries&) = delete;
    PixmapCacheEntries& operator=(const PixmapCacheEntries&) = delete;

    // The pixmap cached for `id`; when the cache holds none (never made, or evicted since),
    // the one `make` returns, cached unless it is null.
    QPixmap find(qint64 id, const std::function<QPixmap()>& make);
    // Removes every entry from the cache.
    void clear();
    // How many of the entries the cache still holds.
    int count() const;

private:
    QHash<qint64, QPixmapCache::Key> keys_;
};

} // namespace glyph
