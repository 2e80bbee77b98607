#include "bench/plainjpeg.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace sorvan::bench {

size_t plainEncode(const QImage& image, const JpegSettings& settings, std::vector<unsigned char>& out) {
    if (out.size() < size_t(image.sizeInBytes()))
        out.resize(size_t(image.sizeInBytes())); // room enough: the library never grows it
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = out.data();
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
    default:
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRX;
        break;
    }
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.luminanceQuality, TRUE);
    if (info.in_color_space != JCS_GRAYSCALE) {
        info.comp_info[0].h_samp_factor = settings.subsampling == ChromaSubsampling::S444 ? 1 : 2;
        info.comp_info[0].v_samp_factor = settings.subsampling == ChromaSubsampling::S420 ? 2 : 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    if (buffer != out.data())
        std::free(buffer); // grown by the library after all
    return size;
}

} // namespace sorvan::bench
