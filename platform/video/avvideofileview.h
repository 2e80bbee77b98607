#pragma once

#include "platform/video/videofileview.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace sorvan {

// The video file view decoded with libavformat and libavcodec on a thread of its own (part of the
// media library). The interface thread only asks: the newest request wins, and a frame decoded for
// a file that was closed since is dropped.
class AvVideoFileView final : public VideoFileView {
    Q_OBJECT
public:
    explicit AvVideoFileView(QWidget* parent = nullptr);
    ~AvVideoFileView() override;

    void open(const QString& path, double framesPerSecond) override;
    void close() override;
    void showFrame(int index) override;

private:
    // What the interface thread asked for and the decoding thread has not done yet.
    struct Requests {
        quint64 generation = 0;          // counts open() and close(): older answers are dropped
        std::optional<QString> openPath; // a file to open (anything open before is closed)
        bool closeFile = false;
        std::optional<qint64> frameMillis; // the frame on screen at that time
        bool stop = false;
    };

    void run();
    void post(const std::function<void(Requests&)>& change);

    double m_fps = 0;
    bool m_open = false;
    quint64 m_generation = 0; // the interface thread's copy
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Requests m_requests;
    std::thread m_thread;
};

} // namespace sorvan
