#include "platform/imaging/picturescale.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

namespace sorvan {

namespace {

// Scales that differ by less than this are the same (a whole-number density against a fraction).
constexpr double kSameScale = 1e-6;

double sameOrNone(double x, double y) {
    return x > 0 && std::isfinite(x) && std::abs(x - y) <= kSameScale * x ? x : 0.0;
}

// The resolution of the EXIF block `tiff` (the TIFF structure after "Exif\0\0"), in pixels per
// millimetre, when its unit is the centimetre; 0 otherwise. Only the first directory is read, where
// XResolution, YResolution and ResolutionUnit live.
double exifPixelsPerMm(const QByteArray& tiff) {
    if (tiff.size() < 8)
        return 0;
    const bool little = tiff.startsWith("II");
    if (!little && !tiff.startsWith("MM"))
        return 0;
    const auto* base = reinterpret_cast<const uchar*>(tiff.constData());
    const qint64 size = tiff.size();
    auto u16 = [&](qint64 at) -> quint32 {
        return at + 2 <= size
                   ? (little ? qFromLittleEndian<quint16>(base + at) : qFromBigEndian<quint16>(base + at))
                   : 0;
    };
    auto u32 = [&](qint64 at) -> quint32 {
        return at + 4 <= size
                   ? (little ? qFromLittleEndian<quint32>(base + at) : qFromBigEndian<quint32>(base + at))
                   : 0;
    };
    auto rational = [&](qint64 at) -> double {
        const quint32 denominator = u32(at + 4);
        return denominator ? double(u32(at)) / denominator : 0.0;
    };
    const qint64 directory = u32(4);
    const quint32 entries = u16(directory);
    double x = 0, y = 0;
    quint32 unit = 2; // the standard's default: inches
    for (quint32 i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + qint64(i) * 12;
        if (entry + 12 > size)
            break;
        const quint32 tag = u16(entry);
        if (tag == 0x011A)
            x = rational(u32(entry + 8));
        else if (tag == 0x011B)
            y = rational(u32(entry + 8));
        else if (tag == 0x0128)
            unit = u16(entry + 8);
    }
    return unit == 3 ? sameOrNone(x, y) / 10.0 : 0.0;
}

} // namespace

double pixelsPerMmOfJpeg(const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return 0;
    double jfif = 0, exif = 0;
    qint64 at = 2;
    // The segments before the picture data, each a marker and its length.
    while (at + 4 <= size && bytes[at] == 0xFF) {
        const uchar marker = bytes[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const qint64 length = qFromBigEndian<quint16>(bytes + at + 2);
        if (length < 2)
            break;
        const QByteArray segment = data.mid(at + 4, length - 2);
        if (marker == 0xE0 && segment.size() >= 12 && segment.startsWith(QByteArray("JFIF\0", 5))) {
            const uchar unit = uchar(segment[7]);
            const auto* d = reinterpret_cast<const uchar*>(segment.constData());
            if (unit == 2)
                jfif = sameOrNone(qFromBigEndian<quint16>(d + 8), qFromBigEndian<quint16>(d + 10)) / 10.0;
        } else if (marker == 0xE1 && segment.startsWith(QByteArray("Exif\0\0", 6))) {
            exif = exifPixelsPerMm(segment.mid(6));
        }
        at += 2 + length;
    }
    return exif > 0 ? exif : jfif;
}

double readPixelsPerMm(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The headers before the picture data: an EXIF block is at most 64 KB, and a camera may write two
    // or three blocks before it.
    constexpr qint64 kHeaders = 256 * 1024;
    return pixelsPerMmOfJpeg(file.read(kHeaders));
}

} // namespace sorvan
