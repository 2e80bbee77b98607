#include "platform/imaging/imageio.h"

#include "platform/imaging/gifwriter.h"

#include "platform/error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QTransform>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <optional>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif
#include <jerror.h>
#include <jpeglib.h>

namespace sorvan {

namespace {

QString damaged(const QString& path) {
    return QStringLiteral("Não foi possível abrir a imagem \"%1\": o arquivo não é uma imagem reconhecida "
                          "ou está danificado.")
        .arg(QDir::toNativeSeparators(path));
}

struct DecodeErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onDecodeError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<DecodeErrors*>(info->err)->jump, 1);
}

// libjpeg reports a truncated or corrupt stream as a warning and fills the rest with grey; for a
// laboratory picture that is damage, not a picture.
void onDecodeMessage(j_common_ptr info, int level) {
    if (level < 0)
        ++info->err->num_warnings;
}

bool isJpeg(const QByteArray& data) {
    return data.size() >= 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8 && uchar(data[2]) == 0xFF;
}

// Returns a null image when the stream cannot be decoded cleanly, and nothing for a CMYK stream, which
// Qt's reader converts better. Only plain data lives across the jump; the pixels become a QImage once
// decoding has finished. With a valid `box` the stream is decoded at the smallest of libjpeg's
// reduced scales that still covers the picture fitted into it.
// Memory for a decoded picture, released with std::free. A large picture's memory is asked for in
// the system's large pages where it offers them on request (Debian's default): a photograph's tens
// of megabytes then cost a few dozen first touches instead of thousands.
uchar* allocatePixels(size_t bytes) {
#ifdef Q_OS_LINUX
    constexpr size_t kLargePage = size_t(2) << 20;
    if (bytes >= 2 * kLargePage) {
        void* block = nullptr;
        if (posix_memalign(&block, kLargePage, bytes) != 0)
            return nullptr;
        ::madvise(block, bytes / kLargePage * kLargePage, MADV_HUGEPAGE);
        return static_cast<uchar*>(block);
    }
#endif
    return static_cast<uchar*>(std::malloc(bytes));
}

std::optional<QImage> decodeJpeg(const QByteArray& data, QSize box = {}) {
    jpeg_decompress_struct info{};
    DecodeErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onDecodeError;
    errors.base.emit_message = onDecodeMessage;
    uchar* volatile pixels = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return QImage();
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), (unsigned long)data.size());
    // The XMP packet is kept with the picture (its exam identity, for one), read in the same pass.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    QByteArray xmp;
    for (jpeg_saved_marker_ptr m = info.marker_list; m && xmp.isEmpty(); m = m->next)
        xmp = xmpPacketOfSegment(m->data, m->data_length);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    // libjpeg-turbo writes Qt's RGB32 layout directly, whatever the stream's colour space.
    info.out_color_space = JCS_EXT_BGRX;
    if (box.isValid()) {
        const QSize fitted =
            QSize(int(info.image_width), int(info.image_height)).scaled(box, Qt::KeepAspectRatio);
        for (const unsigned denominator : {8u, 4u, 2u}) {
            if (info.image_width / denominator >= unsigned(fitted.width()) &&
                info.image_height / denominator >= unsigned(fitted.height())) {
                info.scale_num = 1;
                info.scale_denom = denominator;
                break;
            }
        }
    }
    jpeg_start_decompress(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    pixels = allocatePixels(size_t(bytesPerLine) * size_t(height));
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        return QImage();
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + bytesPerLine * qsizetype(info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    const bool clean = errors.base.num_warnings == 0;
    const int dpm = info.density_unit == 1 && info.X_density > 0 ? qRound(info.X_density / 0.0254) : 0;
    jpeg_destroy_decompress(&info);
    uchar* owned = pixels;
    if (!clean) {
        std::free(owned);
        return QImage();
    }
    QImage image(owned, width, height, bytesPerLine, QImage::Format_RGB32, std::free, owned);
    if (dpm > 0) {
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
    }
    if (!xmp.isEmpty())
        image.setText(QString::fromLatin1(kXmpTextKey), QString::fromUtf8(xmp));
    return image;
}

// Qt's bitmap reader reports success on a file that ends early and leaves the rows it could not read
// as the memory held them. An uncompressed bitmap's header gives its whole length: a file shorter
// than that is damaged. Compressed (run-length) bitmaps carry no such length and are left to Qt.
bool truncatedBitmap(const QByteArray& data) {
    if (data.size() < 26 || !data.startsWith("BM"))
        return false;
    const auto u16 = [&](int at) { return quint32(uchar(data[at])) | quint32(uchar(data[at + 1])) << 8; };
    const auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    const quint32 offset = u32(10);
    const quint32 headerSize = u32(14);
    qint64 width = 0, height = 0, bits = 0;
    quint32 compression = 0;
    if (headerSize == 12) { // the OS/2 header
        width = u16(18);
        height = u16(20);
        bits = u16(24);
    } else {
        if (headerSize < 40 || data.size() < 34)
            return false;
        width = qint32(u32(18));
        height = qint32(u32(22));
        bits = u16(28);
        compression = u32(30);
    }
    constexpr quint32 kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return false;
    const qint64 rowBytes = (std::abs(width) * bits + 31) / 32 * 4;
    return qint64(data.size()) < qint64(offset) + rowBytes * std::abs(height);
}

QImage to32Bit(const QImage& image) {
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// How the camera said the picture must be turned to stand upright (the EXIF orientation tag of a
// JPEG or TIFF); none for formats without one.
QImageIOHandler::Transformations orientationOf(QByteArray& data) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).transformation();
}

// The picture turned upright. Mirroring comes before the quarter turn, as the EXIF orientations are
// defined.
QImage upright(QImage image, QImageIOHandler::Transformations t) {
    if (t == QImageIOHandler::TransformationNone)
        return image;
    if (t == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    if (t & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = image.mirrored(t.testFlag(QImageIOHandler::TransformationMirror),
                               t.testFlag(QImageIOHandler::TransformationFlip));
    if (t & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// The whole file of a picture; a missing or unreadable file is an error naming it.
QByteArray readPictureFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("Não foi possível abrir a imagem \"%1\": o arquivo não existe.")
                        .arg(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível abrir a imagem \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray data = file.readAll();
    file.close();
    return data;
}

} // namespace

QImage loadPicture(const QString& path) {
    QByteArray data = readPictureFile(path);

    if (isJpeg(data)) {
        if (std::optional<QImage> decoded = decodeJpeg(data)) {
            if (decoded->isNull())
                throw Error(damaged(path));
            const QString xmp = decoded->text(QString::fromLatin1(kXmpTextKey));
            QImage picture = upright(std::move(*decoded), orientationOf(data));
            if (!xmp.isEmpty())
                picture.setText(QString::fromLatin1(kXmpTextKey), xmp);
            return picture;
        }
    }
    // The bytes already read: the format is told by the content, whatever the name says.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImageReader::setAllocationLimit(1024); // megabytes: microscope cameras exceed Qt's 128 MB default
    QImage image = reader.read();
    if (image.isNull() || truncatedBitmap(data))
        throw Error(damaged(path));
    return to32Bit(image);
}

QImage loadPictureReduced(const QString& path, QSize box) {
    QByteArray data = readPictureFile(path);

    QImage image;
    QString xmp;
    // The stream is decoded lying as it was stored: a picture that stands upright after a quarter
    // turn is fitted, while still lying, into the box turned the same way.
    const QImageIOHandler::Transformations orientation = orientationOf(data);
    const QSize storedBox =
        orientation.testFlag(QImageIOHandler::TransformationRotate90) ? box.transposed() : box;
    std::optional<QImage> decoded = isJpeg(data) ? decodeJpeg(data, storedBox) : std::nullopt;
    if (decoded) {
        if (decoded->isNull())
            throw Error(damaged(path));
        xmp = decoded->text(QString::fromLatin1(kXmpTextKey));
        image = upright(std::move(*decoded), orientation);
    } else {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize original = reader.size();
        if (original.isValid() &&
            (original.width() > storedBox.width() || original.height() > storedBox.height()))
            reader.setScaledSize(original.scaled(storedBox, Qt::KeepAspectRatio));
        image = reader.read();
        if (image.isNull() || truncatedBitmap(data))
            throw Error(damaged(path));
    }
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = to32Bit(image);
    if (!xmp.isEmpty())
        image.setText(QString::fromLatin1(kXmpTextKey), xmp);
    return image;
}

void savePicture(const QImage& image, const QString& path, int fileType, const JpegSettings& jpeg,
                 const QByteArray& xmpPacket) {
    if (image.isNull())
        throw Error(QStringLiteral("Não há imagem para gravar."));
    if (path.isEmpty())
        throw Error(QStringLiteral("Não foi informado o nome do arquivo onde gravar a imagem."));
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool asJpeg = fileType == SaveJpeg || (fileType == SaveByExtension &&
                                                 (suffix == "jpg" || suffix == "jpeg" || suffix == "jpe"));
    if (asJpeg) {
        saveJpeg(image, path, jpeg, xmpPacket);
        return;
    }
    if (fileType != SaveByExtension)
        throw Error(QStringLiteral("Tipo de arquivo %1 não suportado para gravar a imagem.").arg(fileType));

    if (suffix == "gif") {
        const QByteArray gif = encodeGif(image);
        QSaveFile file(path);
        if (gif.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(gif) != gif.size() ||
            !file.commit())
            throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                            .arg(QDir::toNativeSeparators(path),
                                 gif.isEmpty() ? QStringLiteral("a imagem é grande demais para GIF")
                                               : file.errorString()));
        return;
    }
    const QByteArray format = suffix == "tif" ? QByteArray("tiff") : suffix.toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        throw Error(
            QStringLiteral("Não foi possível gravar o arquivo %1: o formato \"%2\" não pode ser gravado.")
                .arg(QDir::toNativeSeparators(path), suffix));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    QImageWriter writer(&file, format);
    if (!writer.write(image) || !file.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                        .arg(QDir::toNativeSeparators(path), writer.error() != QImageWriter::UnknownError
                                                                 ? writer.errorString()
                                                                 : file.errorString()));
}

} // namespace sorvan
