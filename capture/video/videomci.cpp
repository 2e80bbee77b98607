#include "capture/video/videomci.h"

#include "platform/video/videofileview.h"
#include "platform/video/videoheader.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace sorvan::capture {

VideoMci::VideoMci(QObject* parent) : QObject(parent) {}

VideoMci::~VideoMci() {
    CloseVideo();
}

QString VideoMci::path() const {
    return QDir::current().absoluteFilePath(m_fileName);
}

void VideoMci::status(const QString& text) {
    if (m_label)
        m_label->setText(text);
    emit statusChanged(text);
}

int VideoMci::VideoFrameCount() const {
    return readVideoHeader(path()).frameCount;
}

void VideoMci::OpenVideo() {
    // One video at a time: a second activation replaces the first.
    CloseVideo();
    if (!m_panel)
        return;
    const QString file = path();
    if (!QFileInfo::exists(file)) {
        status(QStringLiteral("Arquivo de vídeo %1 não encontrado.").arg(QDir::toNativeSeparators(file)));
        return;
    }
    const VideoHeader header = readVideoHeader(file);
    if (!header.isVideo() || header.frameCount < 1) {
        status(QStringLiteral("O arquivo %1 não é um vídeo que possa ser mostrado.").arg(m_fileName));
        return;
    }
    // The video window is placed 5 pixels up and left of the panel's position, at the panel's size.
    auto* view = VideoFileView::create(m_panel);
    view->setGeometry(m_panel->x() - 5, m_panel->y() - 5, m_panel->width(), m_panel->height());
    view->show();
    m_view = view;
    connect(view, &VideoFileView::frameShown, this, &VideoMci::frameChanged);
    connect(view, &VideoFileView::failed, this, [this, view](const QString& reason) {
        if (m_view != view)
            return;
        status(QStringLiteral("Não foi possível mostrar o vídeo %1.%2")
                   .arg(m_fileName, reason.isEmpty() ? QString() : QStringLiteral(" ") + reason));
        CloseVideo();
    });
    status(QString());
    view->open(file, header.framesPerSecond > 0 ? header.framesPerSecond : 25.0);
}

void VideoMci::CloseVideo() {
    if (!m_view)
        return;
    QPointer<VideoFileView> view = m_view;
    m_view = nullptr;
    view->close();
    view->hide();
    view->deleteLater(); // may be closing from inside the view's own signal
    emit frameChanged();
}

void VideoMci::showFrame(int index) {
    if (m_view)
        m_view->showFrame(index);
}

QImage VideoMci::shownFrame() const {
    return m_view ? m_view->shownFrame() : QImage();
}

} // namespace sorvan::capture
