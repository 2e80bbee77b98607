#include "platform/video/qtvideofileview.h"

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <cmath>

namespace sorvan {

QtVideoFileView::QtVideoFileView(QWidget* parent) : VideoFileView(parent), m_sink(new QVideoSink(this)) {
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &QtVideoFileView::onFrame);
}

QtVideoFileView::~QtVideoFileView() {
    // The sink must not deliver into a half-destroyed view.
    disconnect(m_sink, nullptr, this, nullptr);
    if (m_player)
        m_player->stop();
}

void QtVideoFileView::replacePlayer() {
    // Qt's GStreamer player can deadlock when a pipeline that ran is given another file: every file
    // gets a player of its own, once close() let the last one go whole.
    m_player = new QMediaPlayer(this);
    m_player->setVideoOutput(m_sink);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error != QMediaPlayer::NoError)
                    emit failed(text);
            });
    connect(m_player, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (seekable)
            seekPending();
    });
    // Paused, the player shows the frame at its position: the first one once the file is loaded.
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia && m_player->playbackState() != QMediaPlayer::PausedState)
            m_player->pause();
        else if (status == QMediaPlayer::InvalidMedia)
            emit failed(m_player->errorString());
    });
}

void QtVideoFileView::open(const QString& path, double framesPerSecond) {
    close();
    m_fps = framesPerSecond;
    replacePlayer();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->pause();
}

void QtVideoFileView::close() {
    if (m_player) {
        // Let go later, not here: close() may run inside one of the player's own signals.
        disconnect(m_player, nullptr, this, nullptr);
        m_player->stop();
        m_player->setVideoOutput(nullptr);
        m_player->deleteLater();
        m_player = nullptr;
    }
    m_pending = -1;
    clearShownFrame();
}

void QtVideoFileView::showFrame(int index) {
    if (m_fps <= 0 || !m_player)
        return;
    // Until the file is loaded the player cannot seek: the frame asked for is shown once it can.
    m_pending = index;
    if (m_player->isSeekable())
        seekPending();
}

void QtVideoFileView::seekPending() {
    if (m_pending < 0 || !m_player)
        return;
    // The middle of the frame's time span, so that rounding never lands on its neighbour.
    m_player->setPosition(qint64(std::floor((m_pending + 0.5) * 1000.0 / m_fps)));
    m_pending = -1;
    if (m_player->playbackState() != QMediaPlayer::PausedState)
        m_player->pause();
}

void QtVideoFileView::onFrame(const QVideoFrame& frame) {
    if (!frame.isValid())
        return;
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    setShownFrame(image.convertToFormat(QImage::Format_RGB32), frame.startTime() >= 0
                                                                   ? frame.startTime() / 1000
                                                               : m_player ? m_player->position()
                                                                          : 0);
}

} // namespace sorvan
