#pragma once
// What the folder gallery shows: the files found with icons, in bytewise order of their paths,
// each with its icons' images at the gallery's size. The images held are bounded by a budget of
// bytes: past it the images least recently drawn are let go (never one drawn by the last paint),
// and an icon whose image is not held is rendered again when it is drawn. So the memory a tree
// of any number of icons takes is about the budget and a few dozen bytes per icon.

#include "platform/shell/FolderIconScan.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace glyph {

class IconGalleryModel : public QObject {
    Q_OBJECT
public:
    struct Section;
    struct Icon {
        enum class State : uint8_t { Unknown, Shown, Blank };
        QImage image; // while held (State::Shown): pixels() x pixels(), premultiplied
        State state = State::Unknown;
        bool inRecent = false;
        uint32_t drawn = 0; // the paint that last drew it
        std::list<std::pair<Section*, size_t>>::iterator recent;
    };
    struct Section {
        QByteArray path;     // as the scan read it
        QByteArray relative; // below the gallery's folder
        QString text;        // `relative` as shown
        FileIdentity identity{};
        std::vector<Icon> icons;
        bool stale = false;     // no longer the file scanned: its icons are not rendered again
        bool requested = false; // a rendering of some of its icons is on its way
    };

    explicit IconGalleryModel(QObject* parent = nullptr);
    ~IconGalleryModel() override;

    // Forgets every file.
    void clear();
    // The size images are held at, in device pixels; a change lets every image go (they are
    // rendered again as they are drawn).
    int pixels() const { return pixels_; }
    void setPixels(int pixels);
    // Takes what a scan handed over: new files go into their places; images rendered again go to
    // their icons.
    void add(std::vector<ScannedFile> files);

    size_t sectionCount() const { return sections_.size(); }
    Section& section(size_t index) const { return *sections_[index]; }
    // The position of a section; npos when it is no longer there.
    size_t indexOf(const Section* section) const;
    static constexpr size_t npos = size_t(-1);

    // Paints: beginPaint(), then image() for each icon drawn, then endPaint(), which asks for
    // the icons drawn without an image. `blank` is set for an icon that has no image to show.
    void beginPaint();
    QImage image(Section& section, size_t icon, bool& blank);
    void endPaint();

    // Where the renderings of icons whose images are not held are asked for.
    void setRenderer(std::function<void(RenderRequest)> renderer)
    {
        renderer_ = std::move(renderer);
    }

    // The bytes of images held, and the budget they are kept within.
    size_t heldBytes() const { return heldBytes_; }
    size_t budget() const { return budget_; }
    void setBudget(size_t bytes);
    static constexpr size_t kDefaultBudget = size_t(64) << 20;

signals:
    // Every file is gone (the sections handed out before no longer exist).
    void cleared();
    // Files are about to be inserted (the views keep their place), then were inserted.
    void aboutToInsert();
    void inserted();
    // Images arrived for icons already there.
    void imagesChanged();

private:
    void hold(Section& section, size_t index, QImage image, bool drawnNow);
    void release(Icon& icon);
    void trim();
    void merge(std::vector<std::unique_ptr<Section>> added);
    Section* find(const QByteArray& relative) const;

    std::vector<std::unique_ptr<Section>> sections_; // by `relative`, bytewise
    std::list<std::pair<Section*, size_t>> recent_;  // held images, most recently drawn first
    size_t heldBytes_ = 0;
    size_t budget_ = kDefaultBudget;
    int pixels_ = 32;
    uint32_t paint_ = 1;
    std::map<Section*, std::vector<size_t>> missing_; // drawn without an image this paint
    std::function<void(RenderRequest)> renderer_;
};

} // namespace glyph
