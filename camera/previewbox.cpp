/*
 * Draws the last captured frame inside the frame's contents area, scaled to fit with its aspect
 * ratio kept and centred. With no picture, only the frame is drawn.
 */
#include "camera/previewbox.h"

#include <QPainter>

namespace sorvan::camera {

PreviewBox::PreviewBox(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void PreviewBox::setPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

void PreviewBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_picture.isNull())
        return;
    const QRect area = contentsRect();
    const QSize shown = m_picture.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.topLeft() +
                           QPoint((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2),
                       shown);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture);
}

} // namespace sorvan::camera
