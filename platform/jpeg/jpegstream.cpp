#include "platform/jpeg/jpegstream.h"

#include "platform/error.h"
#include "platform/jpeg/jpegerrors.h"

#include <QString>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace sorvan {

std::optional<JpegHeader> readJpegHeader(const QByteArray& jpeg) {
    const auto* b = reinterpret_cast<const uchar*>(jpeg.constData());
    const qsizetype n = jpeg.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return std::nullopt;
    bool adobe = false, adobeTransform = false;
    qsizetype i = 2;
    while (i < n) {
        if (b[i] != 0xFF)
            return std::nullopt;
        while (i < n && b[i] == 0xFF) // fill bytes
            ++i;
        if (i + 2 >= n)
            return std::nullopt;
        const uchar marker = b[i++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // markers without a segment
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // the end, or a scan, before any frame header
        const int length = (b[i] << 8) | b[i + 1];
        if (length < 2 || i + length > n)
            return std::nullopt;
        const uchar* segment = b + i + 2;
        const int size = length - 2;
        if (marker == 0xEE && size >= 12 && std::memcmp(segment, "Adobe", 5) == 0) {
            adobe = true;
            adobeTransform = segment[11] != 0;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (size < 6)
                return std::nullopt;
            JpegHeader h;
            h.precision = segment[0];
            h.height = (segment[1] << 8) | segment[2];
            h.width = (segment[3] << 8) | segment[4];
            h.components = segment[5];
            if (size < 6 + 3 * h.components)
                return std::nullopt;
            h.baseline = marker == 0xC0;
            if (h.components == 3) {
                const uchar* c = segment + 6;
                h.subsampled = (c[4] >> 4) < (c[1] >> 4);
                // libjpeg's own rule: an Adobe marker says; without one, components named R, G, B are RGB.
                h.rgb = adobe ? !adobeTransform : (c[0] == 'R' && c[3] == 'G' && c[6] == 'B');
            }
            return h;
        }
        i += length;
    }
    return std::nullopt;
}

namespace {

using jpegerrors::ErrorManager;
using jpegerrors::onError;
using jpegerrors::onMessage;

// The rewrite's libjpeg state on the heap: nothing that a failure's long jump leaves behind lives in the
// frame of the function that set the jump.
struct Rewrite {
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    Rewrite() {
        // One error manager for both: either side's failure comes back to the same place.
        in.err = out.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = onError;
        errors.base.emit_message = onMessage;
        jpeg_create_decompress(&in);
        jpeg_create_compress(&out);
    }
    ~Rewrite() {
        jpeg_destroy_compress(&out);
        jpeg_destroy_decompress(&in);
        std::free(buffer);
    }
    Rewrite(const Rewrite&) = delete;
    Rewrite& operator=(const Rewrite&) = delete;
};

} // namespace

QByteArray rewriteJpegAsBaseline(const QByteArray& jpeg) {
    const auto r = std::make_unique<Rewrite>();
    if (setjmp(r->errors.jump))
        throw Error(
            QStringLiteral("O JPEG não pôde ser regravado: %1").arg(QString::fromLocal8Bit(r->errors.text)));
    jpeg_mem_src(&r->in, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&r->in, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&r->in);
    jpeg_copy_critical_parameters(&r->in,
                                  &r->out); // sequential and Huffman-coded: baseline for 8-bit samples
    r->out.optimize_coding = TRUE;
    jpeg_mem_dest(&r->out, &r->buffer, &r->size);
    jpeg_write_coefficients(&r->out, coefficients);
    jpeg_finish_compress(&r->out);
    jpeg_finish_decompress(&r->in);
    return QByteArray(reinterpret_cast<const char*>(r->buffer), qsizetype(r->size));
}

} // namespace sorvan
