// What filing one 12-megapixel photograph costs in the workstation (read the picture, write it as the
// laboratory's JPEG), beside libjpeg-turbo's own decode and plain encode of the same file at quality
// 90 (what `djpeg | cjpeg -quality 90` does), measured interleaved in the same run.
#include "bench/photo.h"
#include "bench/timing.h"
#include "catalogue/filing/imageinsertion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>

using namespace sorvan;

namespace {

// libjpeg-turbo alone: decode the file into one buffer, encode it at quality 90 with default settings.
QByteArray plainRoundTrip(const QByteArray& file) {
    jpeg_decompress_struct in{};
    jpeg_error_mgr inErrors{};
    in.err = jpeg_std_error(&inErrors);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(file.constData()), file.size());
    jpeg_read_header(&in, TRUE);
    jpeg_start_decompress(&in);
    const size_t stride = size_t(in.output_width) * in.output_components;
    std::vector<unsigned char> pixels(stride * in.output_height);
    while (in.output_scanline < in.output_height) {
        JSAMPROW row = pixels.data() + stride * in.output_scanline;
        jpeg_read_scanlines(&in, &row, 1);
    }
    jpeg_compress_struct out{};
    jpeg_error_mgr outErrors{};
    out.err = jpeg_std_error(&outErrors);
    jpeg_create_compress(&out);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &buffer, &size);
    out.image_width = in.output_width;
    out.image_height = in.output_height;
    out.input_components = in.output_components;
    out.in_color_space = in.out_color_space;
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, 90, TRUE);
    jpeg_start_compress(&out, TRUE);
    while (out.next_scanline < out.image_height) {
        JSAMPROW row = pixels.data() + stride * out.next_scanline;
        jpeg_write_scanlines(&out, &row, 1);
    }
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    QByteArray result(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return result;
}

double millis(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

using bench::median;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foto.jpg"));
    if (!bench::writePhoto(path, QSize(4000, 3000)))
        return 1;
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray file = f.readAll();

    std::vector<double> ours, baseline;
    qsizetype oursSize = 0, baselineSize = 0;
    for (int i = 0; i < 9; ++i) {
        ours.push_back(millis([&] { oursSize = catalogue::convertToJpeg(path).size(); }));
        baseline.push_back(millis([&] { baselineSize = plainRoundTrip(file).size(); }));
    }
    const double o = median(ours), b = median(baseline);
    std::printf("file one 12 MP photograph (read + laboratory JPEG)  %8.1f ms  %6lld KB\n", o,
                static_cast<long long>(oursSize / 1024));
    std::printf("libjpeg-turbo decode + encode at quality 90         %8.1f ms  %6lld KB\n", b,
                static_cast<long long>(baselineSize / 1024));
    std::printf("ratio filing_jpeg %.2f goal 1.2\n", o / b);
    return 0;
}
