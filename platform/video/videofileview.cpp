/*
 * A widget base that keeps the last frame handed in by a subclass and its position. It paints that
 * frame stretched over the whole widget, without keeping its proportions, on black.
 */
#include "platform/video/videofileview.h"

#include <QPainter>

namespace sorvan {

VideoFileView::VideoFileView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VideoFileView"));
    setAccessibleName(QStringLiteral("Vídeo"));
    // paintEvent() fills every pixel, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoFileView::~VideoFileView() = default;

void VideoFileView::setShownFrame(const QImage& frame, qint64 position) {
    m_frame = frame;
    m_position = position;
    update();
    // Only a new frame emits frameShown(); clearShownFrame() stays silent.
    emit frameShown();
}

void VideoFileView::clearShownFrame() {
    m_frame = QImage();
    m_position = -1;
    update();
}

void VideoFileView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull())
        painter.drawImage(rect(), m_frame);
}

} // namespace sorvan
