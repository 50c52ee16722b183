#include "platform/vcl/PixmapItemDelegate.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <utility>

namespace glyph {

namespace {

// An icon of one pixmap that computes what Qt's pixmap icon engine computes for it (the size it
// takes, scaling down to the pixels asked for, the style's rendering of the disabled, selected and
// active modes) afresh at each use, keeping nothing.
class PlainPixmapEngine : public QIconEngine {
public:
    explicit PlainPixmapEngine(QPixmap pixmap) : pixmap_(std::move(pixmap)) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return fitted(size); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override
    {
        if (pixmap_.isNull())
            return {};
        QPixmap shown = pixmap_;
        const QSize pixels = fitted(size);
        if (shown.size() != pixels)
            shown = shown.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) {
            QStyleOption option(0);
            option.palette = QGuiApplication::palette();
            const QPixmap generated =
                QApplication::style()->generatedIconPixmap(mode, shown, &option);
            if (!generated.isNull())
                shown = generated;
        }
        return shown;
    }

    bool isNull() override { return pixmap_.isNull(); }
    QIconEngine* clone() const override { return new PlainPixmapEngine(pixmap_); }

private:
    // The pixmap's size in pixels, scaled down (keeping its aspect) to fit `size`.
    QSize fitted(const QSize& size) const
    {
        QSize pixels = pixmap_.size();
        if (!pixels.isNull() && (pixels.width() > size.width() || pixels.height() > size.height()))
            pixels.scale(size, Qt::KeepAspectRatio);
        return pixels;
    }

    QPixmap pixmap_;
};

} // namespace

void PixmapItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->features & QStyleOptionViewItem::HasDecoration))
        return;
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.userType() == QMetaType::QPixmap)
        option->icon = QIcon(new PlainPixmapEngine(decoration.value<QPixmap>()));
}

} // namespace glyph
