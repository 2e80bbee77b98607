#pragma once

#include <QImage>
#include <QWidget>

namespace sorvan {

// A video file shown in a window: the frame at the current position, scaled to fill the window.
// Frames are decoded in the program's media library (see media/medialibrary.h) off the interface
// thread; the view keeps the frame it shows, so a capture takes exactly what the user sees. Frames
// arrive asynchronously after open() and showFrame().
class VideoFileView : public QWidget {
    Q_OBJECT
public:
    // A view played by the media library; when that cannot be loaded, a view that answers every
    // opening with failed() and the reason.
    static VideoFileView* create(QWidget* parent = nullptr);
    ~VideoFileView() override;

    // Opens the file (a path of the file system) paused on its first frame; `framesPerSecond` places
    // frames by number. Anything open before is closed.
    virtual void open(const QString& path, double framesPerSecond) = 0;
    virtual void close() = 0;
    // Shows frame `index` (from 0) of the open file.
    virtual void showFrame(int index) = 0;
    // The frame shown, null before the first frame has arrived.
    QImage shownFrame() const { return m_frame; }
    // The position of the frame shown, in milliseconds.
    qint64 shownPosition() const { return m_position; }

signals:
    void frameShown();
    // The file cannot be played; `reason` as the media back end gives it.
    void failed(const QString& reason);

protected:
    explicit VideoFileView(QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    // Shows `frame`, at `position` milliseconds, and says so.
    void setShownFrame(const QImage& frame, qint64 position);
    void clearShownFrame();

private:
    QImage m_frame;
    qint64 m_position = -1;
};

} // namespace sorvan
