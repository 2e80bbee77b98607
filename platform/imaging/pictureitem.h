#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <vector>

namespace sorvan {

// Paints the view's picture in image pixel coordinates (the scene's unit). Only the exposed part is
// drawn, from a reduced copy (half, quarter ...) close to the displayed scale, so that a 24-megapixel picture
// scrolls and zooms without rescaling the whole picture on every paint. The reduced copies are made on first
// need and dropped whenever the picture changes.
class PictureItem : public QGraphicsItem {
public:
    PictureItem();

    void setImage(const QImage& image);
    const QImage& image() const { return m_levels.front(); }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    const QImage& level(int index);

    // [0] is the picture itself, [i] the picture at 1 / 2^i (null until first needed).
    std::vector<QImage> m_levels{QImage()};
};

} // namespace sorvan
