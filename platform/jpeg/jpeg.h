#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

namespace sorvan {

enum class ChromaSubsampling { S444, S422, S420 };

// How a picture is written as JPEG. Luminance and chrominance carry their own quality, because the
// laboratory's capture and filing settings name them separately; libjpeg-turbo lets us scale the two
// standard quantisation tables apart.
struct JpegSettings {
    int luminanceQuality = 75;   // 1..100, as libjpeg's quality scale
    int chrominanceQuality = 75; // 1..100
    ChromaSubsampling subsampling = ChromaSubsampling::S420;
    bool progressive = false;
    bool grayscale = false;
    // The picture's scale when it is known (a scanner's resolution, a calibrated camera, a picture
    // read with one): written as the JFIF density in dots per centimetre (unit 2), which other
    // programs read as a real size. 0: no scale; the density is then the picture's dots per inch, as
    // before, which says nothing about the size of what was photographed.
    double dotsPerCentimetre = 0;

    // One quality for both tables, 4:2:0: what the platform's plain JPEG class offered.
    static JpegSettings withQuality(int quality);

    // The imaging controls describe JPEG output with compression factors (0 best, larger smaller
    // files) and a subsampling setting. Mapping used here: quality = 100 - factor, held to 1..100
    // (factor 10 -> quality 90, 32 -> 68); subsampling setting 0 -> 4:4:4, 1 -> 4:2:2, 2 or more ->
    // 4:2:0 (the kit's "4:1:1" means half resolution both ways, which is libjpeg's 4:2:0).
    static JpegSettings fromFactors(int luminanceFactor, int chrominanceFactor, int subsamplingSetting,
                                    bool progressive, bool grayscale);

    bool operator==(const JpegSettings&) const = default;
};

// The key under which a decoded picture (QImage::text) carries the XMP packet its JPEG file held, the
// name other Qt image readers use for XMP.
inline constexpr char kXmpTextKey[] = "XML:com.adobe.xmp";

// Encodes `image` as a JPEG stream. With `xmpPacket` (a whole XMP packet, as the metadata library
// writes it) the stream carries it in its APP1 segment, written by the encoder with the stream's
// other markers. Throws sorvan::Error on failure.
QByteArray encodeJpeg(const QImage& image, const JpegSettings& settings, const QByteArray& xmpPacket = {});

// Writes `image` as JPEG to `path`, replacing any file there only once the new one is complete; with
// `xmpPacket` as encodeJpeg. Throws sorvan::Error (with the file name and the reason) on failure.
void saveJpeg(const QImage& image, const QString& path, const JpegSettings& settings,
              const QByteArray& xmpPacket = {});

// A JPEG stream already encoded, with an XMP packet put in: written part after part, it is the stream
// with the packet's APP1 segment after the stream's leading JFIF, Exif and comment segments (in place of
// an XMP segment it held), without the stream being copied. The parts point into `jpeg` and into `segment`:
// both must outlive them.
struct JpegWithXmp {
    QByteArray segment; // the APP1 segment, marker included
    std::vector<QByteArrayView> parts;
};
// Throws sorvan::Error when `jpeg` is not a JPEG stream or the packet is too large for one segment.
JpegWithXmp withXmpPacket(const QByteArray& jpeg, const QByteArray& xmpPacket);

// The XMP packet of an APP1 segment's contents (after its length), or empty when it holds none.
QByteArray xmpPacketOfSegment(const uchar* data, size_t size);
// The XMP packet of the JPEG file at `path`, read from its leading segments only; empty when the file
// is missing, is not a JPEG file or holds no XMP.
QByteArray readXmpPacket(const QString& path);

// Encodes a picture whose rows arrive top to bottom, a few at a time, without the whole picture ever
// being held: a scanner's lines go to the encoder as they come. The stream is kept in memory, or
// written to a device piece by piece as it is made.
class JpegRowEncoder {
public:
    // A picture of `width` x `height` pixels whose rows are RGB888 (`colour`) or Grayscale8, written
    // with `dpi` dots per inch. With `output` (open for writing, used only from the encoding thread
    // until finish()), the stream goes there and finish() answers an empty array. Throws
    // sorvan::Error, also when the device refuses a piece.
    JpegRowEncoder(int width, int height, bool colour, const JpegSettings& settings, int dpi,
                   QIODevice* output = nullptr);
    ~JpegRowEncoder();
    JpegRowEncoder(const JpegRowEncoder&) = delete;
    JpegRowEncoder& operator=(const JpegRowEncoder&) = delete;

    // The next `count` rows, `stride` bytes apart. Rows past the picture's height are refused.
    // Throws sorvan::Error.
    void addRows(const uchar* first, int count, qsizetype stride);
    int rowsAdded() const;
    // The finished stream (empty when written to a device), once every row was added. Throws
    // sorvan::Error.
    QByteArray finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace sorvan
