#pragma once

#include "platform/video/videofileview.h"

class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace sorvan {

// The video file view played by Qt Multimedia (part of the media library).
class QtVideoFileView final : public VideoFileView {
    Q_OBJECT
public:
    explicit QtVideoFileView(QWidget* parent = nullptr);
    ~QtVideoFileView() override;

    void open(const QString& path, double framesPerSecond) override;
    void close() override;
    void showFrame(int index) override;

private:
    void onFrame(const QVideoFrame& frame);
    void seekPending();
    void replacePlayer();

    QMediaPlayer* m_player = nullptr; // one per open file; none when closed
    QVideoSink* m_sink = nullptr;
    double m_fps = 0;
    int m_pending = -1; // frame asked for before the player could seek
};

} // namespace sorvan
