#include "platform/imaging/pictureitem.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>

namespace sorvan {

PictureItem::PictureItem() {
    setFlag(ItemUsesExtendedStyleOption);
    setZValue(-1);
}

void PictureItem::setImage(const QImage& image) {
    prepareGeometryChange();
    m_levels.assign(1, image);
}

QRectF PictureItem::boundingRect() const {
    return QRectF(QPointF(0, 0), QSizeF(m_levels.front().size()));
}

const QImage& PictureItem::level(int index) {
    // A picture too small to halve that often gives its smallest copy.
    const QSize full = m_levels.front().size();
    while (index > 0 && ((full.width() >> index) < 1 || (full.height() >> index) < 1))
        --index;
    if (int(m_levels.size()) <= index)
        m_levels.resize(size_t(index) + 1);
    if (m_levels[size_t(index)].isNull()) {
        // One area-averaging pass from the nearest larger copy already made: the first paint at a
        // small zoom reads the picture once instead of making every copy between.
        int from = index - 1;
        while (m_levels[size_t(from)].isNull())
            --from;
        m_levels[size_t(index)] = m_levels[size_t(from)].scaled(
            full.width() >> index, full.height() >> index, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return m_levels[size_t(index)];
}

void PictureItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const QSize full = m_levels.front().size(); // level() may grow m_levels: keep no reference into it
    if (full.isEmpty())
        return;
    const QRectF exposed = option->exposedRect.intersected(boundingRect());
    if (exposed.isEmpty())
        return;
    const double scale = painter->worldTransform().m11();
    // The smallest reduced copy that still has at least one pixel per screen pixel.
    int index = scale > 0 && scale < 1 ? int(std::floor(std::log2(1.0 / scale))) : 0;
    const QImage& source = level(index);
    const double sx = double(source.width()) / full.width();
    const double sy = double(source.height()) / full.height();
    const QRectF sourceRect(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx, exposed.height() * sy);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(exposed, source, sourceRect);
}

} // namespace sorvan
