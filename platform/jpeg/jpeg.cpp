#include "platform/jpeg/jpeg.h"

#include "platform/error.h"

#include <QSaveFile>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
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

QByteArray encodeJpeg(const QImage& image, const JpegSettings& settings) {
    if (image.isNull())
        throw Error(QStringLiteral("Não há imagem para gravar."));

    const bool gray = settings.grayscale;
    const QImage source = image.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);

    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Only plain data lives across the jump: the image and buffer are owned outside it.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw Error(QStringLiteral("Não foi possível gravar a imagem em JPEG: %1")
                        .arg(QString::fromLocal8Bit(errors.text)));
    }

    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(source.width());
    info.image_height = JDIMENSION(source.height());
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);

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
        jpeg_simple_progression(&info);
    info.optimize_coding = TRUE;
    info.density_unit = 1; // dots per inch, as the source says when it knows
    const int dpi = image.dotsPerMeterX() > 0 ? qRound(image.dotsPerMeterX() * 0.0254) : 96;
    info.X_density = info.Y_density = UINT16(std::clamp(dpi, 1, 65535));

    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPROW>(source.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);

    QByteArray result(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return result;
}

void saveJpeg(const QImage& image, const QString& path, const JpegSettings& settings) {
    const QByteArray data = encodeJpeg(image, settings);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
}

} // namespace sorvan
