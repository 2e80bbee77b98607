/*
 * Encodes and decodes with libjpeg-turbo called directly, as a baseline for the project's own
 * codec. plainEncode is the single-stream path; plainEncodeInBands cuts the rows into bands and
 * runs plainEncode on each band on its own thread; plainEncodeAsOurs picks one of the two by the
 * same rule the project's encoder uses. Output buffers belong to the caller and are reused from
 * one call to the next.
 */
#include "bench/plainjpeg.h"

#include "bench/bands.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace sorvan::bench {

namespace {

// The example chrominance table of the JPEG standard (ITU T.81, Annex K), which jpeg_set_quality
// uses too; given again to scale it to a quality of its own.
constexpr unsigned int kChrominanceTable[DCTSIZE2] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

} // namespace

size_t plainEncodeInBands(const QImage& image, const JpegSettings& settings,
                          std::vector<std::vector<unsigned char>>& out, std::vector<size_t>* lengths) {
    // One output buffer and one length per core thread; inBands hands each band the index k of its
    // slot.
    out.resize(size_t(coreThreads()));
    std::vector<size_t> sizes(out.size());
    // A band must start on an MCU row: 16 pixel rows when chroma is halved vertically (4:2:0), 8
    // otherwise.
    const int mcuRows = settings.subsampling == ChromaSubsampling::S420 ? 16 : 8;
    inBands(
        image.height(),
        [&](int k, int first, int end) {
            // A band is a picture of its own that shares the rows of the whole (no copy).
            const QImage band(image.constScanLine(first), image.width(), end - first, image.bytesPerLine(),
                              image.format());
            sizes[size_t(k)] = plainEncode(band, settings, out[size_t(k)]);
        },
        mcuRows);
    size_t total = 0;
    for (size_t s : sizes)
        total += s;
    // The per-band lengths are moved out only after the total has been summed from them.
    if (lengths)
        *lengths = std::move(sizes);
    return total;
}

size_t plainEncodeAsOurs(const QImage& image, const JpegSettings& settings,
                         std::vector<std::vector<unsigned char>>& out, std::vector<size_t>* lengths) {
    // The product is computed in 64 bits so that large sizes cannot overflow int; for example
    // 1920×1080 = 2,073,600 pixels goes to bands, while 1600×1200 = 1,920,000 stays in one stream.
    if (!settings.progressive && qint64(image.width()) * image.height() >= 2'000'000)
        return plainEncodeInBands(image, settings, out, lengths);
    out.resize(1);
    const size_t length = plainEncode(image, settings, out[0]);
    if (lengths)
        *lengths = {length};
    return length;
}

size_t plainEncode(const QImage& image, const JpegSettings& settings, std::vector<unsigned char>& out) {
    // The buffer is first sized to the raw pixel bytes, which a compressed stream is expected to
    // fit in.
    if (out.size() < size_t(image.sizeInBytes()))
        out.resize(size_t(image.sizeInBytes())); // room enough: the library never grows it
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = out.data();
    // The library takes size as the buffer's capacity and, at finish, writes back the length of
    // the stream, which is then returned.
    unsigned long size = out.size();
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    switch (image.format()) {
    case QImage::Format_RGB888:
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        break;
    case QImage::Format_Grayscale8:
        info.input_components = 1;
        info.in_color_space = JCS_GRAYSCALE;
        break;
    // 32-bit Qt formats lie in memory as B, G, R, X on little-endian machines, so their rows go in
    // unconverted.
    default:
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRX;
        break;
    }
    jpeg_set_defaults(&info);
    // With force_baseline TRUE this scales both standard tables to the luminance quality and
    // clamps entries to 255; table 1 (chrominance) is replaced only when its quality differs.
    jpeg_set_quality(&info, settings.luminanceQuality, TRUE);
    if (settings.chrominanceQuality != settings.luminanceQuality)
        jpeg_add_quant_table(&info, 1, kChrominanceTable, jpeg_quality_scaling(settings.chrominanceQuality),
                             TRUE);
    if (info.in_color_space != JCS_GRAYSCALE) {
        // Only the luminance factors change, with chroma left at 1×1: 1×1 gives 4:4:4, 2×1 gives
        // 4:2:2 and 2×2 gives 4:2:0.
        info.comp_info[0].h_samp_factor = settings.subsampling == ChromaSubsampling::S444 ? 1 : 2;
        info.comp_info[0].v_samp_factor = settings.subsampling == ChromaSubsampling::S420 ? 2 : 1;
    }
    if (settings.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // JSAMPROW is a non-const pointer, but the compressor only reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // If the stream outgrew the buffer, the library had switched to a heap block of its own, which
    // this frees; the bytes in out are then not the stream.
    if (buffer != out.data())
        std::free(buffer); // grown by the library after all
    return size;
}

QImage plainDecode(const QByteArray& file) {
    jpeg_decompress_struct in{};
    jpeg_error_mgr errors{};
    in.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(file.constData()), (unsigned long)file.size());
    jpeg_read_header(&in, TRUE);
    // Asking for RGB output gives three bytes per pixel, the layout of Format_RGB888, so rows are
    // read straight into the image.
    in.out_color_space = JCS_RGB;
    jpeg_start_decompress(&in);
    QImage pixels(int(in.output_width), int(in.output_height), QImage::Format_RGB888);
    while (in.output_scanline < in.output_height) {
        JSAMPROW row = pixels.scanLine(int(in.output_scanline));
        jpeg_read_scanlines(&in, &row, 1);
    }
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    return pixels;
}

} // namespace sorvan::bench
