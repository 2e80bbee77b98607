#pragma once

// Small AVI files written at run time for the video tests and benchmarks: Motion-JPEG video, and
// optionally a PCM audio stream placed first. The layout is the plain RIFF one (header list,
// stream lists, 'movi' list, 'idx1' index) that every AVI reader accepts.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtEndian>
#include <functional>

namespace sorvan::test {

namespace avi {

inline void u32(QByteArray& b, quint32 v) {
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
}
inline void u16(QByteArray& b, quint16 v) {
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}
inline QByteArray chunk(const char* id, const QByteArray& data) {
    QByteArray b(id, 4);
    u32(b, quint32(data.size()));
    b += data;
    if (data.size() % 2)
        b.append('\0');
    return b;
}
inline QByteArray list(const char* type, const QByteArray& content) {
    return chunk("LIST", QByteArray(type, 4) + content);
}
inline QByteArray streamHeader(const char* type, const char* handler, quint32 scale, quint32 rate,
                               quint32 length, quint32 sampleSize, QSize size) {
    QByteArray h(type, 4);
    h.append(handler, 4);
    u32(h, 0);           // flags
    u16(h, 0);           // priority
    u16(h, 0);           // language
    u32(h, 0);           // initial frames
    u32(h, scale);       // scale
    u32(h, rate);        // rate: rate / scale per second
    u32(h, 0);           // start
    u32(h, length);      // length, in frames (video) or samples (audio)
    u32(h, 0);           // suggested buffer size
    u32(h, quint32(-1)); // quality
    u32(h, sampleSize);  // sample size
    u16(h, 0);           // frame rectangle
    u16(h, 0);
    u16(h, quint16(size.width()));
    u16(h, quint16(size.height()));
    return h;
}

} // namespace avi

// One JPEG of `size` filled with `colour`.
inline QByteArray jpegFrame(const QColor& colour, const QSize& size = QSize(64, 48)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return data;
}

// The colour of frame `i` of the test videos: red rises and green falls with the frame number, so a
// captured picture tells which frame was shown.
inline QColor frameColour(int i) {
    return QColor(std::min(i, 255), 255 - std::min(i, 255), 128);
}

// An AVI of `frames` Motion-JPEG frames at `fps`, frame i being frame(i). With `audioFirst` the
// file's first stream is one second of silent PCM audio and the video is the second stream.
inline QByteArray mjpegAvi(int frames, int fps, const QSize& size,
                           const std::function<QByteArray(int)>& frame, bool audioFirst = false) {
    using namespace avi;
    const int videoStream = audioFirst ? 1 : 0;
    const QByteArray videoId = QStringLiteral("%1dc").arg(videoStream, 2, 10, QLatin1Char('0')).toLatin1();

    QByteArray movi("movi", 4);
    QByteArray index;
    auto add = [&](const QByteArray& id, const QByteArray& data) {
        const quint32 offset = quint32(movi.size()); // from the 'movi' type, as readers expect
        movi += chunk(id.constData(), data);
        index.append(id);
        u32(index, 0x10); // key frame
        u32(index, offset);
        u32(index, quint32(data.size()));
    };
    const int sampleRate = 8000;
    if (audioFirst)
        add("00wb", QByteArray(sampleRate * 2, '\0'));
    for (int i = 0; i < frames; ++i)
        add(videoId, frame(i));

    QByteArray avih;
    u32(avih, quint32(1000000 / fps));
    u32(avih, 0);
    u32(avih, 0);
    u32(avih, 0x10); // has index
    u32(avih, quint32(frames));
    u32(avih, 0);
    u32(avih, audioFirst ? 2 : 1);
    u32(avih, 0);
    u32(avih, quint32(size.width()));
    u32(avih, quint32(size.height()));
    for (int i = 0; i < 4; ++i)
        u32(avih, 0);

    QByteArray bitmapInfo;
    u32(bitmapInfo, 40);
    u32(bitmapInfo, quint32(size.width()));
    u32(bitmapInfo, quint32(size.height()));
    u16(bitmapInfo, 1);
    u16(bitmapInfo, 24);
    bitmapInfo.append("MJPG", 4);
    u32(bitmapInfo, quint32(size.width() * size.height() * 3));
    for (int i = 0; i < 4; ++i)
        u32(bitmapInfo, 0);
    const QByteArray video =
        list("strl", chunk("strh", streamHeader("vids", "MJPG", 1, quint32(fps), quint32(frames), 0, size)) +
                         chunk("strf", bitmapInfo));

    QByteArray wave;
    u16(wave, 1); // PCM
    u16(wave, 1);
    u32(wave, sampleRate);
    u32(wave, sampleRate * 2);
    u16(wave, 2);
    u16(wave, 16);
    const QByteArray audio =
        list("strl", chunk("strh", streamHeader("auds", "\0\0\0\0", 2, sampleRate * 2, sampleRate, 2, {})) +
                         chunk("strf", wave));

    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + (audioFirst ? audio + video : video));
    return chunk("RIFF", QByteArray("AVI ", 4) + hdrl + chunk("LIST", movi) + chunk("idx1", index));
}

inline bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The test video: `frames` frames of 64×48 at 25 frames per second, frame i filled with frameColour(i).
inline bool writeTestVideo(const QString& path, int frames = 250, bool audioFirst = false) {
    return writeFile(
        path, mjpegAvi(
                  frames, 25, QSize(64, 48), [](int i) { return jpegFrame(frameColour(i)); }, audioFirst));
}

} // namespace sorvan::test
