#include "platform/video/videofiledecoder.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

namespace sorvan {

namespace {

QString avReason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// The JPEG-range formats are their plain counterparts with full-range samples: swscale wants them
// named so, and told the range.
AVPixelFormat plainFormat(AVPixelFormat format, bool* fullRange) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        *fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        *fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        *fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        *fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        *fullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

} // namespace

VideoFileDecoder::~VideoFileDecoder() {
    sws_freeContext(m_scale);
    av_packet_free(&m_packet);
    av_frame_free(&m_kept);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
}

bool VideoFileDecoder::open(const QString& path, QString* reason) {
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (m_format)
        return fail(QStringLiteral("O vídeo já está aberto."));
    // Damaged frames are reported through the reasons returned here, not printed (as the header
    // reader does).
    av_log_set_level(AV_LOG_QUIET);
    int code = avformat_open_input(&m_format, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (code < 0)
        return fail(QStringLiteral("O arquivo não pôde ser aberto (%1).").arg(avReason(code)));
    code = avformat_find_stream_info(m_format, nullptr);
    if (code < 0)
        return fail(QStringLiteral("O arquivo não pôde ser lido (%1).").arg(avReason(code)));
    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m_stream == AVERROR_DECODER_NOT_FOUND)
        return fail(QStringLiteral("Não há decodificador para o formato deste vídeo."));
    if (m_stream < 0 || !codec)
        return fail(QStringLiteral("O arquivo não tem imagens de vídeo."));
    // Only the video stream is read: every other stream's packets are left unread in the file.
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (int(i) != m_stream)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    m_codec = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_kept = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_codec || !m_frame || !m_kept || !m_packet)
        return fail(QStringLiteral("Memória insuficiente para o vídeo."));
    code = avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar);
    if (code >= 0) {
        // One paused picture at a time: threads would only add frames of delay to every seek.
        m_codec->thread_count = 1;
        code = avcodec_open2(m_codec, codec, nullptr);
    }
    if (code < 0)
        return fail(QStringLiteral("O decodificador do vídeo não pôde ser aberto (%1).").arg(avReason(code)));
    return true;
}

qint64 VideoFileDecoder::millisOf(qint64 timestamp) const {
    const AVStream* stream = m_format->streams[m_stream];
    const qint64 start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return av_rescale_q(timestamp - start, stream->time_base, AVRational{1, 1000});
}

VideoFileDecoder::Frame VideoFileDecoder::frameAt(qint64 millis, QString* reason, void* cancelState,
                                                  bool (*cancelled)(void*)) {
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return Frame{};
    };
    if (!m_codec)
        return fail(QStringLiteral("O vídeo não está aberto."));
    const AVStream* stream = m_format->streams[m_stream];
    const qint64 start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Rounded down: a time inside a frame's span is that frame's, never the next one's.
    const qint64 target = start + av_rescale_q_rnd(std::max<qint64>(millis, 0), AVRational{1, 1000},
                                                   stream->time_base, AV_ROUND_DOWN);

    // From the key frame at or before the time, forward to the last frame that starts by then.
    if (av_seek_frame(m_format, m_stream, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m_format, m_stream, start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    avcodec_flush_buffers(m_codec);
    av_frame_unref(m_kept);
    bool haveKept = false;
    bool done = false;
    bool draining = false;
    int lastError = 0;
    qint64 keptTimestamp = AV_NOPTS_VALUE;

    // Takes every frame the decoder has ready; says whether the search is over.
    const auto takeFrames = [&] {
        for (;;) {
            const int code = avcodec_receive_frame(m_codec, m_frame);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return false;
            if (code < 0) {
                lastError = code;
                return false;
            }
            qint64 timestamp = m_frame->best_effort_timestamp;
            if (timestamp == AV_NOPTS_VALUE)
                timestamp = m_frame->pts;
            if (haveKept && timestamp != AV_NOPTS_VALUE && timestamp > target) {
                av_frame_unref(m_frame);
                return true; // the frame kept is the one on screen at the time
            }
            // The first frame decoded stands until a later one that still starts by the time.
            av_frame_unref(m_kept);
            av_frame_move_ref(m_kept, m_frame);
            haveKept = true;
            keptTimestamp = timestamp;
            if (timestamp != AV_NOPTS_VALUE && timestamp > target)
                return true; // the video starts after the time asked for
        }
    };

    while (!done) {
        if (cancelled && cancelled(cancelState))
            return Frame{};
        if (!draining) {
            const int code = av_read_frame(m_format, m_packet);
            if (code < 0) {
                // The end of the file: whatever the decoder still holds comes out now.
                draining = true;
                avcodec_send_packet(m_codec, nullptr);
            } else {
                if (m_packet->stream_index == m_stream) {
                    const int sent = avcodec_send_packet(m_codec, m_packet);
                    if (sent < 0 && sent != AVERROR(EAGAIN))
                        lastError = sent; // a damaged frame: the next one may still decode
                }
                av_packet_unref(m_packet);
            }
        }
        done = takeFrames();
        if (draining && !done)
            break;
    }
    if (!haveKept) {
        if (lastError < 0)
            return fail(QStringLiteral("As imagens do vídeo não puderam ser decodificadas (%1).")
                            .arg(avReason(lastError)));
        return fail(QStringLiteral("O vídeo não tem imagens."));
    }
    Frame frame;
    frame.image = toImage(m_kept);
    frame.position = keptTimestamp != AV_NOPTS_VALUE ? std::max<qint64>(millisOf(keptTimestamp), 0) : millis;
    av_frame_unref(m_kept);
    if (frame.image.isNull())
        return fail(QStringLiteral("As imagens do vídeo estão num formato que não pode ser mostrado."));
    return frame;
}

QImage VideoFileDecoder::toImage(const AVFrame* frame) {
    if (frame->width <= 0 || frame->height <= 0)
        return QImage();
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat format = plainFormat(AVPixelFormat(frame->format), &fullRange);
    // Format_RGB32 is BGRA in memory on this machine's byte order.
    m_scale = sws_getCachedContext(m_scale, frame->width, frame->height, format, frame->width, frame->height,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scale)
        return QImage();
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(m_scale, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(m_scale, frame->data, frame->linesize, 0, frame->height, planes, strides) != frame->height)
        return QImage();
    return image;
}

} // namespace sorvan
