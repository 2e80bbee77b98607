#include "platform/video/videoheader.h"

#include <QFile>
#include <QtDebug>

#include <dlfcn.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace sorvan {

namespace {

// libavformat and the hundred libraries it brings (codecs, network, encryption) are loaded when a
// video header is first read, not when the program starts: only the video file method needs them,
// and loading them all took a large share of the workstation's start-up.
struct AvFormat {
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    bool loaded() const { return openInput && closeInput; }
};

const AvFormat& avFormat() {
    static const AvFormat library = [] {
        // The major versions this program was built against (their structures are read directly).
        void* util = dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_GLOBAL);
        void* format =
            dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_GLOBAL);
        AvFormat f;
        auto setLogLevel =
            util ? reinterpret_cast<decltype(&av_log_set_level)>(dlsym(util, "av_log_set_level")) : nullptr;
        if (format) {
            f.openInput =
                reinterpret_cast<decltype(&avformat_open_input)>(dlsym(format, "avformat_open_input"));
            f.closeInput =
                reinterpret_cast<decltype(&avformat_close_input)>(dlsym(format, "avformat_close_input"));
        }
        if (!setLogLevel || !f.loaded()) {
            const char* why = dlerror();
            qWarning("libavformat could not be loaded: %s", why ? why : "symbol missing");
            return AvFormat{};
        }
        // A file that is no video is an answer here (-1), not something to print.
        setLogLevel(AV_LOG_QUIET);
        return f;
    }();
    return library;
}

// The demuxer context, closed on every path.
struct FormatContext {
    AVFormatContext* context = nullptr;
    ~FormatContext() {
        if (context)
            avFormat().closeInput(&context);
    }
};

} // namespace

VideoHeader readVideoHeader(const QString& path) {
    VideoHeader header;
    if (!avFormat().loaded())
        return header;
    FormatContext input;
    // Only the container's own header is read (no stream probing, no decoding): the AVI header
    // holds each stream's type, length and rate.
    if (avFormat().openInput(&input.context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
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
