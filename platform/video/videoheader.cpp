#include "platform/video/videoheader.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace sorvan {

namespace {

// The demuxer context, closed on every path.
struct FormatContext {
    AVFormatContext* context = nullptr;
    ~FormatContext() {
        if (context)
            avformat_close_input(&context);
    }
};

} // namespace

VideoHeader readVideoHeader(const QString& path) {
    // A file that is no video is an answer here (-1), not something to print.
    static const bool silenced = (av_log_set_level(AV_LOG_QUIET), true);
    Q_UNUSED(silenced);
    VideoHeader header;
    FormatContext input;
    // Only the container's own header is read (no stream probing, no decoding): the AVI header
    // holds each stream's type, length and rate.
    if (avformat_open_input(&input.context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return header;
    if (input.context->nb_streams < 1)
        return header;
    const AVStream* first = input.context->streams[0];
    if (first->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return header;
    header.frameCount = first->nb_frames > 0 ? int(first->nb_frames) : 0;
    const AVRational rate = first->avg_frame_rate.num > 0 ? first->avg_frame_rate : first->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        header.framesPerSecond = av_q2d(rate);
    return header;
}

} // namespace sorvan
