#pragma once

#include <QImage>
#include <QWidget>

class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace sorvan {

// A video file shown in a window: the frame at the current position, scaled to fill the window.
// Playback is Qt Multimedia's; the view keeps the frame it shows, so a capture takes exactly what the
// user sees. Frames arrive asynchronously after open() and showFrame().
class VideoFileView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFileView(QWidget* parent = nullptr);
    ~VideoFileView() override;

    // Opens the file (a path of the file system) paused on its first frame; `framesPerSecond` places
    // frames by number. Anything open before is closed.
    void open(const QString& path, double framesPerSecond);
    void close();
    // Shows frame `index` (from 0) of the open file.
    void showFrame(int index);
    // The frame shown, null before the first frame has arrived.
    QImage shownFrame() const { return m_frame; }
    // The position of the frame shown, in milliseconds.
    qint64 shownPosition() const { return m_position; }

signals:
    void frameShown();
    // The file cannot be played; `reason` as the media back end gives it.
    void failed(const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onFrame(const QVideoFrame& frame);
    void seekPending();

    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    double m_fps = 0;
    QImage m_frame;
    qint64 m_position = -1;
    int m_pending = -1; // frame asked for before the player could seek
};

} // namespace sorvan
