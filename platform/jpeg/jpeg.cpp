#include "platform/jpeg/jpeg.h"

#include "platform/error.h"

#include <QSaveFile>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <optional>
#include <vector>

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

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, manager->text);
    std::longjmp(manager->jump, 1);
}

void onMessage(j_common_ptr, int) {} // warnings are not shown to the user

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
    case QImage::Format_ARGB32: // the alpha byte is passed over, as a conversion to RGB drops it
        return Layout{Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB, 4};
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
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
    info.density_unit = 1; // dots per inch, as the source says when it knows
    info.X_density = info.Y_density = UINT16(std::clamp(dpi, 1, 65535));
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

QByteArray encodeJpeg(const QImage& image, const JpegSettings& settings) {
    if (image.isNull())
        throw Error(QStringLiteral("Não há imagem para gravar."));

    const bool gray = settings.grayscale;
    // Rows go straight from the picture to the encoder where libjpeg-turbo reads its format;
    // other formats are converted once.
    const std::optional<Layout> direct = directLayout(image.format(), gray);
    const QImage source =
        direct ? image : image.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const Layout layout = direct ? *direct : Layout{gray ? JCS_GRAYSCALE : JCS_RGB, gray ? 1 : 3};

    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    ReusedDestination destination{};
    destination.base.init_destination = initDestination;
    destination.base.empty_output_buffer = growDestination;
    destination.base.term_destination = termDestination;
    destination.buffer = &tlsOutput;

    // Only plain data lives across the jump: the image and buffer are owned outside it.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        throw Error(QStringLiteral("Não foi possível gravar a imagem em JPEG: %1")
                        .arg(QString::fromLocal8Bit(errors.text)));
    }

    jpeg_create_compress(&info);
    info.dest = &destination.base;
    const int dpi = image.dotsPerMeterX() > 0 ? qRound(image.dotsPerMeterX() * 0.0254) : 96;
    configure(info, settings, source.width(), source.height(), layout, dpi);

    jpeg_start_compress(&info, TRUE);
    constexpr int kRowsAtOnce = 16;
    JSAMPROW rows[kRowsAtOnce];
    while (info.next_scanline < info.image_height) {
        const int count = std::min<int>(kRowsAtOnce, int(info.image_height - info.next_scanline));
        for (int i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(source.constScanLine(int(info.next_scanline) + i));
        jpeg_write_scanlines(&info, rows, JDIMENSION(count));
    }
    jpeg_finish_compress(&info);
    const size_t size = tlsOutput.size() - destination.base.free_in_buffer;
    jpeg_destroy_compress(&info);

    return QByteArray(reinterpret_cast<const char*>(tlsOutput.data()), qsizetype(size));
}

void saveJpeg(const QImage& image, const QString& path, const JpegSettings& settings) {
    const QByteArray data = encodeJpeg(image, settings);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
}

// The compressor and the stream it writes; libjpeg keeps pointers into both, so they stay put.
struct JpegRowEncoder::State {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    ReusedDestination destination{};
    std::vector<unsigned char> output;
    bool created = false;
    bool finished = false;

    [[noreturn]] void fail() {
        const QString why = QString::fromLocal8Bit(errors.text);
        jpeg_abort_compress(&info);
        finished = true;
        throw Error(QStringLiteral("Não foi possível gravar a imagem em JPEG: %1").arg(why));
    }
};

JpegRowEncoder::JpegRowEncoder(int width, int height, bool colour, const JpegSettings& settings, int dpi)
    : m_state(std::make_unique<State>()) {
    if (width <= 0 || height <= 0)
        throw Error(QStringLiteral("Não há imagem para gravar."));
    State& s = *m_state;
    s.info.err = jpeg_std_error(&s.errors.base);
    s.errors.base.error_exit = onError;
    s.errors.base.emit_message = onMessage;
    s.destination.base.init_destination = initDestination;
    s.destination.base.empty_output_buffer = growDestination;
    s.destination.base.term_destination = termDestination;
    s.destination.buffer = &s.output;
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
    const size_t size = s.output.size() - s.destination.base.free_in_buffer;
    return QByteArray(reinterpret_cast<const char*>(s.output.data()), qsizetype(size));
}

} // namespace sorvan
