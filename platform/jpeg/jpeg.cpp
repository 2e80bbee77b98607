#include "platform/jpeg/jpeg.h"

#include "platform/error.h"
#include "platform/jpeg/jpegerrors.h"

#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QPainter>
#include <QSaveFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>

#include <jerror.h>
#include <jpeglib.h>

namespace sorvan {

namespace {

// The example quantisation tables of the JPEG standard (ITU T.81, Annex K), in natural order.
constexpr unsigned int kLuminanceTable[DCTSIZE2] = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
constexpr unsigned int kChrominanceTable[DCTSIZE2] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

using jpegerrors::ErrorManager;
using jpegerrors::onError;
using jpegerrors::onMessage;

int clampQuality(int q) {
    return std::clamp(q, 1, 100);
}

} // namespace

JpegSettings JpegSettings::withQuality(int quality) {
    JpegSettings s;
    s.luminanceQuality = s.chrominanceQuality = clampQuality(quality);
    return s;
}

JpegSettings JpegSettings::fromFactors(int luminanceFactor, int chrominanceFactor, int subsamplingSetting,
                                       bool progressive, bool grayscale) {
    JpegSettings s;
    s.luminanceQuality = clampQuality(100 - luminanceFactor);
    s.chrominanceQuality = clampQuality(100 - chrominanceFactor);
    s.subsampling = subsamplingSetting <= 0   ? ChromaSubsampling::S444
                    : subsamplingSetting == 1 ? ChromaSubsampling::S422
                                              : ChromaSubsampling::S420;
    s.progressive = progressive;
    s.grayscale = grayscale;
    return s;
}

namespace {

// How libjpeg-turbo can read the rows of a picture in its own format, without a converted copy.
struct Layout {
    J_COLOR_SPACE space;
    int components;
};

std::optional<Layout> directLayout(QImage::Format format, bool gray) {
    if (gray)
        return format == QImage::Format_Grayscale8 ? std::optional<Layout>({JCS_GRAYSCALE, 1}) : std::nullopt;
    switch (format) {
    case QImage::Format_RGB32:
        return Layout{Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB, 4};
    case QImage::Format_RGBX8888:
        return Layout{JCS_EXT_RGBX, 4};
    case QImage::Format_RGB888:
        return Layout{JCS_RGB, 3};
    default:
        return std::nullopt;
    }
}

// The compressed stream grows in one buffer per thread that is kept between pictures: a fresh
// buffer of a few megabytes costs more to touch for the first time than it takes to fill.
struct ReusedDestination {
    jpeg_destination_mgr base;
    std::vector<unsigned char>* buffer;
};

thread_local std::vector<unsigned char> tlsOutput;

void initDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<ReusedDestination*>(info->dest);
    if (dest->buffer->size() < 1 << 16)
        dest->buffer->resize(1 << 16);
    dest->base.next_output_byte = dest->buffer->data();
    dest->base.free_in_buffer = dest->buffer->size();
}

boolean growDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<ReusedDestination*>(info->dest);
    const size_t used = dest->buffer->size();
    dest->buffer->resize(used * 2);
    dest->base.next_output_byte = dest->buffer->data() + used;
    dest->base.free_in_buffer = dest->buffer->size() - used;
    return TRUE;
}

void termDestination(j_compress_ptr) {}

// Asks the system to begin writing what is in the file so far to disk, without waiting for it.
void startWriteback(int fd) {
#ifdef Q_OS_LINUX
    if (fd >= 0)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
#endif
}

// The row encoder's stream: handed out whole at its end, it grows in the array it is returned in
// (whose growth leaves the new bytes untouched and moves a large block without copying it); written
// to a device, it passes through one small buffer, so a page of any size never needs its stream in
// memory.
struct ArrayDestination {
    jpeg_destination_mgr base;
    QByteArray* buffer;
    QIODevice* device;
    bool refused = false;      // the device refused a piece
    qint64 sinceWriteback = 0; // bytes written to a file since its disk writing was last started
};

constexpr qsizetype kDevicePiece = 1 << 16;

void initArrayDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<ArrayDestination*>(info->dest);
    dest->buffer->resize(dest->device ? kDevicePiece : 1 << 20);
    dest->base.next_output_byte = reinterpret_cast<JOCTET*>(dest->buffer->data());
    dest->base.free_in_buffer = size_t(dest->buffer->size());
}

// The buffer's bytes before `end` to the device; a refused write ends the stream through libjpeg's
// error exit.
void writeToDevice(j_compress_ptr info, ArrayDestination* dest, qsizetype end) {
    if (end > 0 && dest->device->write(dest->buffer->constData(), end) != end) {
        dest->refused = true;
        ERREXIT(info, JERR_FILE_WRITE);
    }
    // A file's disk writing starts every few megabytes, so that little is left to wait for when it
    // is committed.
    dest->sinceWriteback += end;
    if (auto* file = qobject_cast<QFileDevice*>(dest->device); file && dest->sinceWriteback >= (2 << 20)) {
        dest->sinceWriteback = 0;
        if (file->flush())
            startWriteback(file->handle());
    }
    dest->base.next_output_byte = reinterpret_cast<JOCTET*>(dest->buffer->data());
    dest->base.free_in_buffer = size_t(dest->buffer->size());
}

boolean growArrayDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<ArrayDestination*>(info->dest);
    const qsizetype used = dest->buffer->size();
    if (dest->device) { // libjpeg asks for room only when the buffer is full
        writeToDevice(info, dest, used);
        return TRUE;
    }
    dest->buffer->resize(used * 2);
    dest->base.next_output_byte = reinterpret_cast<JOCTET*>(dest->buffer->data()) + used;
    dest->base.free_in_buffer = size_t(dest->buffer->size() - used);
    return TRUE;
}

void termArrayDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<ArrayDestination*>(info->dest);
    if (dest->device)
        writeToDevice(info, dest, dest->buffer->size() - qsizetype(dest->base.free_in_buffer));
}

// The stream's parameters, once the compressor exists and has its destination. Calls libjpeg,
// which may leave through the caller's error jump.
void configure(jpeg_compress_struct& info, const JpegSettings& settings, int width, int height,
               const Layout& layout, int dpi) {
    const bool gray = settings.grayscale || layout.space == JCS_GRAYSCALE;
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = layout.components;
    info.in_color_space = layout.space;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, gray ? JCS_GRAYSCALE : JCS_YCbCr);

    jpeg_add_quant_table(&info, 0, kLuminanceTable, jpeg_quality_scaling(settings.luminanceQuality), TRUE);
    jpeg_add_quant_table(&info, 1, kChrominanceTable, jpeg_quality_scaling(settings.chrominanceQuality),
                         TRUE);
    if (!gray) {
        const int h = settings.subsampling == ChromaSubsampling::S444 ? 1 : 2;
        const int v = settings.subsampling == ChromaSubsampling::S420 ? 2 : 1;
        info.comp_info[0].h_samp_factor = h;
        info.comp_info[0].v_samp_factor = v;
        info.comp_info[1].h_samp_factor = info.comp_info[1].v_samp_factor = 1;
        info.comp_info[2].h_samp_factor = info.comp_info[2].v_samp_factor = 1;
    }
    if (settings.progressive)
        jpeg_simple_progression(&info); // progressive streams are always entropy-optimised
    // Optimised Huffman tables would make the encoder keep every coefficient of the picture and
    // pass over it twice: measured on a 12-megapixel photograph (bench_filing), files 9 % smaller
    // for 40 % or more added time. The pixels are the same either way; the laboratory's settings
    // do not ask for them.
    info.optimize_coding = FALSE;
    if (settings.dotsPerCentimetre > 0) {
        info.density_unit = 2; // dots per centimetre: the picture's scale
        info.X_density = info.Y_density = UINT16(std::clamp(qRound(settings.dotsPerCentimetre), 1, 65535));
    } else {
        info.density_unit = 1; // dots per inch, as the source says when it knows
        info.X_density = info.Y_density = UINT16(std::clamp(dpi, 1, 65535));
    }
}

// Hands `count` rows to a started compressor, a few at a time. Calls libjpeg, which may leave
// through the caller's error jump.
void writeRows(jpeg_compress_struct& info, const uchar* first, int count, qsizetype stride) {
    constexpr int kRowsAtOnce = 16;
    JSAMPROW rows[kRowsAtOnce];
    while (count > 0) {
        const int n = std::min(count, kRowsAtOnce);
        for (int i = 0; i < n; ++i)
            rows[i] = const_cast<JSAMPROW>(first + qsizetype(i) * stride);
        jpeg_write_scanlines(&info, rows, JDIMENSION(n));
        first += qsizetype(n) * stride;
        count -= n;
    }
}

} // namespace

namespace {

// One JPEG stream of the rows [first, first + count) of `source` into `buffer`, which grows as needed;
// returns the length of the stream. With `restartRows` above 0 a restart marker ends every that many
// rows of MCUs (the pieces of a picture encoded apart are then joined at those markers).
size_t encodeStream(const QImage& source, const Layout& layout, const JpegSettings& settings, int dpi,
                    int first, int count, int restartRows, std::vector<unsigned char>& buffer,
                    const QByteArray& xmpSegment = {}) {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    ReusedDestination destination{};
    destination.base.init_destination = initDestination;
    destination.base.empty_output_buffer = growDestination;
    destination.base.term_destination = termDestination;
    destination.buffer = &buffer;

    // Only plain data lives across the jump: the image and buffer are owned outside it.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        throw Error(QStringLiteral("Não foi possível gravar a imagem em JPEG: %1")
                        .arg(QString::fromLocal8Bit(errors.text)));
    }

    jpeg_create_compress(&info);
    info.dest = &destination.base;
    configure(info, settings, source.width(), count, layout, dpi);
    // Pieces encoded apart are joined at restart markers (their tables are the same, never optimised).
    info.restart_in_rows = restartRows;

    jpeg_start_compress(&info, TRUE);
    // The metadata goes with the markers the encoder writes before the picture (after JFIF's APP0).
    if (!xmpSegment.isEmpty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(xmpSegment.constData()),
                          unsigned(xmpSegment.size()));
    constexpr int kRowsAtOnce = 16;
    JSAMPROW rows[kRowsAtOnce];
    while (info.next_scanline < info.image_height) {
        const int n = std::min<int>(kRowsAtOnce, int(info.image_height - info.next_scanline));
        for (int i = 0; i < n; ++i)
            rows[i] = const_cast<JSAMPROW>(source.constScanLine(first + int(info.next_scanline) + i));
        jpeg_write_scanlines(&info, rows, JDIMENSION(n));
    }
    jpeg_finish_compress(&info);
    const size_t size = buffer.size() - destination.base.free_in_buffer;
    jpeg_destroy_compress(&info);
    return size;
}

// Where the entropy-coded data of a stream written by encodeStream begins: just after its
// start-of-scan segment. 0 when the stream has none.
size_t scanStart(const unsigned char* data, size_t size, size_t* frameHeight) {
    size_t at = 2; // after SOI
    while (at + 4 <= size && data[at] == 0xFF) {
        const unsigned char marker = data[at + 1];
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        if (marker == 0xC0 || marker == 0xC1)
            *frameHeight = at + 5; // the two bytes of the height in the frame header
        if (marker == 0xDA)
            return at + 2 + length;
        at += 2 + length;
    }
    return 0;
}

// Buffers of the pieces of a picture encoded on several cores, kept by the thread that asks, between
// pictures (see ReusedDestination).
thread_local std::vector<std::vector<unsigned char>> tlsPieces;

} // namespace

namespace {

// What encoding a picture takes: its rows in a layout libjpeg-turbo reads, and in how many pieces.
struct Plan {
    QImage source;
    Layout layout;
    int dpi;
    int pieces;
    std::vector<int> firstRows; // of each piece, and the height at the end
};

// JPEG has no transparency: a picture with an alpha channel (a template or import made from a
// transparent PNG or GIF) is laid over white, as it shows on paper, instead of its clear parts
// turning black or whatever colour they happen to hide.
QImage overWhite(const QImage& image) {
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        throw Error(QStringLiteral("Não há memória para gravar a imagem."));
    flat.fill(Qt::white);
    flat.setDotsPerMeterX(image.dotsPerMeterX());
    flat.setDotsPerMeterY(image.dotsPerMeterY());
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

Plan planFor(const QImage& picture, const JpegSettings& settings) {
    if (picture.isNull())
        throw Error(QStringLiteral("Não há imagem para gravar."));
    const QImage image = picture.hasAlphaChannel() ? overWhite(picture) : picture;
    const bool gray = settings.grayscale;
    // Rows go straight from the picture to the encoder where libjpeg-turbo reads its format;
    // other formats are converted once.
    const std::optional<Layout> direct = directLayout(image.format(), gray);
    Plan plan{direct ? image
                     : image.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888),
              direct ? *direct : Layout{gray ? JCS_GRAYSCALE : JCS_RGB, gray ? 1 : 3},
              std::clamp(image.dotsPerMeterX() > 0 ? qRound(image.dotsPerMeterX() * 0.0254) : 96, 1, 65535),
              1,
              {}};

    // A large picture is cut into horizontal pieces encoded on every core, each a whole stream with a
    // restart marker after every row of MCUs, and the pieces' coded data joined at those markers: a
    // baseline stream any decoder reads, with the pixels an encode in one piece gives. Each piece but
    // the last holds a multiple of eight MCU rows, so that the markers' numbers (0 to 7 in turn) run on
    // across the joins.
    const int height = plan.source.height();
    const int mcuHeight = !gray && settings.subsampling == ChromaSubsampling::S420 ? 16 : 8;
    const int groups = (height + mcuHeight - 1) / mcuHeight / 8;
    constexpr qint64 kLarge = 2'000'000; // pixels
    if (!settings.progressive && qint64(plan.source.width()) * height >= kLarge &&
        height <= 0xFFFF) // a taller picture is refused by the one-piece encode, which says why
        plan.pieces = std::max(1, std::min(groups, 2 * QThread::idealThreadCount()));
    for (int i = 0; i < plan.pieces; ++i)
        plan.firstRows.push_back(groups * i / plan.pieces * 8 * mcuHeight);
    plan.firstRows[0] = 0;
    plan.firstRows.push_back(height);
    return plan;
}

struct Piece {
    size_t size = 0;
    QString failure;
};

// Encodes the pieces of `plan` on the thread pool and hands the joined stream to `out(data, size,
// endOfPiece)` in order, each piece as soon as it and those before it are done.
template <typename Out>
void encodePieces(const Plan& plan, const JpegSettings& settings, const QByteArray& xmpSegment, Out out) {
    const auto count = static_cast<size_t>(plan.pieces);
    if (tlsPieces.size() < count)
        tlsPieces.resize(count);
    std::vector<std::vector<unsigned char>>& buffers = tlsPieces;
    std::vector<QFuture<Piece>> work;
    for (size_t k = 0; k < count; ++k)
        work.push_back(QtConcurrent::run([&plan, &settings, &xmpSegment, buffer = &buffers[k], k] {
            Piece piece;
            try {
                // Only the first piece's head goes into the joined stream: the metadata goes there.
                piece.size = encodeStream(plan.source, plan.layout, settings, plan.dpi, plan.firstRows[k],
                                          plan.firstRows[k + 1] - plan.firstRows[k], 1, *buffer,
                                          k == 0 ? xmpSegment : QByteArray());
            } catch (const Error& e) {
                piece.failure = e.message();
            }
            return piece;
        }));
    try {
        const int height = plan.source.height();
        for (size_t k = 0; k < count; ++k) {
            const Piece piece = work[k].result(); // runs it here if no thread has taken it yet
            if (!piece.failure.isEmpty())
                throw Error(piece.failure);
            unsigned char* data = buffers[k].data();
            size_t heightAt = 0;
            const size_t scan = scanStart(data, piece.size, &heightAt);
            if (scan == 0 || heightAt == 0 || piece.size < scan + 2)
                throw Error(QStringLiteral(
                    "Não foi possível gravar a imagem em JPEG: fluxo inesperado do codificador."));
            if (k == 0) {
                data[heightAt] = uchar(height >> 8); // the whole picture's height
                data[heightAt + 1] = uchar(height & 0xFF);
                out(reinterpret_cast<const char*>(data), qsizetype(scan), false);
            }
            // The coded data without the closing EOI; between pieces the restart marker RST7.
            out(reinterpret_cast<const char*>(data + scan), qsizetype(piece.size - scan - 2), false);
            out(k + 1 < count ? "\xFF\xD7" : "\xFF\xD9", 2, true);
        }
    } catch (...) {
        for (QFuture<Piece>& w : work) // they work on this call's buffers: let them end first
            w.waitForFinished();
        throw;
    }
}

} // namespace

namespace {

constexpr char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/"; // with its final zero byte: 29 bytes
constexpr size_t kXmpHeader = sizeof(kXmpNamespace);
constexpr qsizetype kSegmentLimit = 65533; // an APP segment's contents, after its two length bytes

// The contents of the APP1 segment that carries `packet`: the XMP namespace and the packet.
QByteArray xmpSegmentContents(const QByteArray& packet) {
    if (packet.isEmpty())
        return {};
    QByteArray contents(kXmpNamespace, qsizetype(kXmpHeader));
    contents += packet;
    if (contents.size() > kSegmentLimit)
        throw Error(
            QStringLiteral("Não foi possível gravar a imagem em JPEG: os metadados são grandes demais."));
    return contents;
}

} // namespace

QByteArray xmpPacketOfSegment(const uchar* data, size_t size) {
    if (size <= kXmpHeader || std::memcmp(data, kXmpNamespace, kXmpHeader) != 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(data + kXmpHeader), qsizetype(size - kXmpHeader));
}

JpegWithXmp withXmpPacket(const QByteArray& jpeg, const QByteArray& xmpPacket) {
    const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        throw Error(QStringLiteral("O arquivo da imagem não é um JPEG."));
    // The leading APPn and comment segments: the packet goes after JFIF (APP0), Exif (APP1) and comment
    // segments, which readers look for first, and an XMP segment already there is left out.
    qsizetype at = 2, insertAt = 2, oldStart = -1, oldEnd = -1;
    const auto leading = [](uchar marker) { return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE; };
    while (at + 4 <= size && data[at] == 0xFF && leading(data[at + 1])) {
        const qsizetype length = qsizetype(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size)
            throw Error(QStringLiteral("O arquivo da imagem é um JPEG danificado."));
        const uchar* contents = data + at + 4;
        const size_t contentsSize = size_t(length - 2);
        const bool exif =
            data[at + 1] == 0xE1 && contentsSize >= 6 && std::memcmp(contents, "Exif\0\0", 6) == 0;
        if (data[at + 1] == 0xE1 && !xmpPacketOfSegment(contents, contentsSize).isEmpty()) {
            oldStart = at;
            oldEnd = at + 2 + length;
        } else if ((data[at + 1] == 0xE0 || data[at + 1] == 0xFE || exif) && oldStart < 0) {
            insertAt = at + 2 + length;
        }
        at += 2 + length;
    }
    JpegWithXmp r;
    const QByteArray contents = xmpSegmentContents(xmpPacket);
    if (!contents.isEmpty()) {
        const qsizetype length = contents.size() + 2;
        r.segment.reserve(length + 2);
        r.segment.append(char(0xFF)).append(char(0xE1)).append(char(length >> 8)).append(char(length & 0xFF));
        r.segment += contents;
    }
    const QByteArrayView all(jpeg);
    if (oldStart >= 0 && oldStart < insertAt)
        insertAt = oldStart;
    r.parts.push_back(all.first(insertAt));
    if (!r.segment.isEmpty())
        r.parts.push_back(QByteArrayView(r.segment));
    if (oldStart >= 0) {
        r.parts.push_back(all.sliced(insertAt, oldStart - insertAt));
        r.parts.push_back(all.sliced(oldEnd));
    } else {
        r.parts.push_back(all.sliced(insertAt));
    }
    return r;
}

QByteArray readXmpPacket(const QString& path) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return {};
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    // Reads the segments up to the picture's first scan, not the picture.
    jpeg_read_header(&info, TRUE);
    QByteArray packet;
    for (jpeg_saved_marker_ptr m = info.marker_list; m && packet.isEmpty(); m = m->next)
        packet = xmpPacketOfSegment(m->data, m->data_length);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return packet;
}

QByteArray encodeJpeg(const QImage& image, const JpegSettings& settings, const QByteArray& xmpPacket) {
    const Plan plan = planFor(image, settings);
    const QByteArray segment = xmpSegmentContents(xmpPacket);
    if (plan.pieces < 2) {
        const size_t size = encodeStream(plan.source, plan.layout, settings, plan.dpi, 0,
                                         plan.source.height(), 0, tlsOutput, segment);
        return QByteArray(reinterpret_cast<const char*>(tlsOutput.data()), qsizetype(size));
    }
    QByteArray joined;
    joined.reserve(qsizetype(plan.source.width()) * plan.source.height() / 4);
    encodePieces(plan, settings, segment,
                 [&](const char* data, qsizetype size, bool) { joined.append(data, size); });
    return joined;
}

void saveJpeg(const QImage& image, const QString& path, const JpegSettings& settings,
              const QByteArray& xmpPacket) {
    const Plan plan = planFor(image, settings);
    const QByteArray segment = xmpSegmentContents(xmpPacket);
    QSaveFile file(path);
    auto failed = [&] {
        return Error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    if (plan.pieces < 2) {
        const size_t size = encodeStream(plan.source, plan.layout, settings, plan.dpi, 0,
                                         plan.source.height(), 0, tlsOutput, segment);
        if (file.write(reinterpret_cast<const char*>(tlsOutput.data()), qint64(size)) != qint64(size))
            throw failed();
    } else {
        // Each piece goes to the file as soon as it is joined, and the system is asked to start writing
        // it to disk, so that the flush before the rename mostly finds the work done.
        encodePieces(plan, settings, segment, [&](const char* data, qsizetype size, bool endOfPiece) {
            if (file.write(data, size) != size)
                throw failed();
            if (endOfPiece && file.flush())
                startWriteback(file.handle());
        });
    }
    if (!file.commit())
        throw failed();
}

// The compressor and the stream it writes; libjpeg keeps pointers into both, so they stay put.
struct JpegRowEncoder::State {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    ArrayDestination destination{};
    QByteArray output;
    bool created = false;
    bool finished = false;

    [[noreturn]] void fail() {
        const QString why =
            destination.refused ? destination.device->errorString() : QString::fromLocal8Bit(errors.text);
        jpeg_abort_compress(&info);
        finished = true;
        throw Error(QStringLiteral("Não foi possível gravar a imagem em JPEG: %1").arg(why));
    }
};

JpegRowEncoder::JpegRowEncoder(int width, int height, bool colour, const JpegSettings& settings, int dpi,
                               QIODevice* output)
    : m_state(std::make_unique<State>()) {
    if (width <= 0 || height <= 0)
        throw Error(QStringLiteral("Não há imagem para gravar."));
    State& s = *m_state;
    s.info.err = jpeg_std_error(&s.errors.base);
    s.errors.base.error_exit = onError;
    s.errors.base.emit_message = onMessage;
    s.destination.base.init_destination = initArrayDestination;
    s.destination.base.empty_output_buffer = growArrayDestination;
    s.destination.base.term_destination = termArrayDestination;
    s.destination.buffer = &s.output;
    s.destination.device = output;
    if (setjmp(s.errors.jump)) {
        if (s.created)
            jpeg_destroy_compress(&s.info);
        s.created = false;
        throw Error(QStringLiteral("Não foi possível gravar a imagem em JPEG: %1")
                        .arg(QString::fromLocal8Bit(s.errors.text)));
    }
    jpeg_create_compress(&s.info);
    s.created = true;
    s.info.dest = &s.destination.base;
    JpegSettings own = settings;
    own.grayscale = !colour;
    configure(s.info, own, width, height, colour ? Layout{JCS_RGB, 3} : Layout{JCS_GRAYSCALE, 1}, dpi);
    jpeg_start_compress(&s.info, TRUE);
}

JpegRowEncoder::~JpegRowEncoder() {
    if (m_state->created)
        jpeg_destroy_compress(&m_state->info);
}

int JpegRowEncoder::rowsAdded() const {
    return int(m_state->info.next_scanline);
}

void JpegRowEncoder::addRows(const uchar* first, int count, qsizetype stride) {
    State& s = *m_state;
    if (s.finished || count > int(s.info.image_height - s.info.next_scanline))
        throw Error(QStringLiteral("A imagem recebeu mais linhas do que tem."));
    if (setjmp(s.errors.jump))
        s.fail();
    writeRows(s.info, first, count, stride);
}

QByteArray JpegRowEncoder::finish() {
    State& s = *m_state;
    if (s.finished || s.info.next_scanline < s.info.image_height)
        throw Error(QStringLiteral("A imagem está incompleta: %1 de %2 linhas.")
                        .arg(s.info.next_scanline)
                        .arg(s.info.image_height));
    if (setjmp(s.errors.jump))
        s.fail();
    jpeg_finish_compress(&s.info);
    s.finished = true;
    if (s.destination.device)
        return {};
    s.output.truncate(s.output.size() - qsizetype(s.destination.base.free_in_buffer));
    return std::exchange(s.output, QByteArray());
}

} // namespace sorvan
