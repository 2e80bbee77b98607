#pragma once

#include <QImage>
#include <QString>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace sorvan {

// The frames of a video file, decoded with libavformat and libavcodec: the frame shown at a given
// time, as a player paused there shows it. Used from one thread at a time.
class VideoFileDecoder {
public:
    struct Frame {
        QImage image;         // Format_RGB32; null when there is none
        qint64 position = -1; // the frame's start, in milliseconds from the start of the video
    };

    VideoFileDecoder() = default;
    ~VideoFileDecoder();
    VideoFileDecoder(const VideoFileDecoder&) = delete;
    VideoFileDecoder& operator=(const VideoFileDecoder&) = delete;

    // Opens `path` (a path of the file system) and its first video stream's decoder. False with the
    // reason, in Portuguese, when the file cannot be played.
    bool open(const QString& path, QString* reason);
    // The frame on screen `millis` milliseconds into the video: the last one that starts at or before
    // that time (the first frame for an earlier time, the last for a later one). A null image with the
    // reason when nothing could be decoded. `cancelled` is asked between frames: when it says so, the
    // search stops and returns a null image with no reason.
    template <typename Cancelled> Frame frameAt(qint64 millis, QString* reason, Cancelled cancelled) {
        return frameAt(millis, reason, &cancelled, [](void* c) { return (*static_cast<Cancelled*>(c))(); });
    }
    Frame frameAt(qint64 millis, QString* reason) { return frameAt(millis, reason, nullptr, nullptr); }

private:
    Frame frameAt(qint64 millis, QString* reason, void* cancelState, bool (*cancelled)(void*));
    QImage toImage(const AVFrame* frame);
    qint64 millisOf(qint64 timestamp) const;

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVFrame* m_kept = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scale = nullptr;
    int m_stream = -1;
};

} // namespace sorvan
