/*
 * Holds the picture the editor works on, with the file it came from, its XMP packet and its scale
 * in pixels per millimetre. Every change ends by emitting imageChanged(). Quarter turns and
 * mirrors write into a second buffer, m_spare, and swap it with the picture, so the old picture's
 * memory serves the next such step. Changes that return a new picture go through setImage(), which
 * keeps the picture in RGB32 or premultiplied ARGB32.
 */
#include "platform/imaging/imagedocument.h"

#include "platform/error.h"
#include "platform/imaging/colourops.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/imageops.h"
#include "platform/imaging/picturescale.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace sorvan {

ImageDocument::ImageDocument(QObject* parent) : QObject(parent) {}

void ImageDocument::setFileName(const QString& path) {
    QImage loaded = loadPicture(path); // throws before anything changes
    // The XMP packet is taken from the loaded picture's text, so SaveFile() can write it back.
    m_xmpPacket = loaded.text(QString::fromLatin1(kXmpTextKey)).toUtf8();
    m_image = std::move(loaded);
    // The spare buffer is dropped so a new picture starts without stale memory.
    m_spare = QImage();
    m_fileName = path;
    m_pixelsPerMm = readPixelsPerMm(path);
    emit imageChanged();
}

void ImageDocument::setImage(const QImage& image) {
    if (image.isNull())
        throw Error(QStringLiteral("Não há imagem para mostrar."));
    // Pictures already in one of these two formats are kept as they are; any other is converted,
    // with alpha or without it as the source has.
    m_image = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
                  ? image
                  : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                  : QImage::Format_RGB32);
    emit imageChanged();
}

void ImageDocument::clear() {
    m_image = QImage();
    m_spare = QImage();
    m_fileName.clear();
    m_xmpPacket.clear();
    m_pixelsPerMm = 0;
    emit imageChanged();
}

QImage ImageDocument::CopyBitmap() const {
    requireImage();
    QImage copy = m_image;
    // The copy shares its pixels with m_image until detach() makes it a separate buffer, so the
    // caller's changes never reach the document.
    copy.detach();
    return copy;
}

void ImageDocument::requireImage() const {
    if (m_image.isNull())
        throw Error(QStringLiteral("Não há imagem carregada."));
}

void ImageDocument::paintInPlace(const std::function<void(QPainter&)>& paint) {
    requireImage();
    {
        QPainter painter(&m_image);
        paint(painter);
    }
    emit imageChanged();
}

void ImageDocument::Rotate(double degrees) {
    requireImage();
    // Brings any angle into 0..360: -90 becomes 270 and 450 becomes 90. Values that are not finite
    // count as 0 here.
    const double turn = std::isfinite(degrees) ? std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0) : 0.0;
    if (turn == 90.0 || turn == 270.0) {
        // The picture before is kept as the buffer of the next turn or mirror.
        imageops::quarterTurnedInto(m_image, turn == 270.0, m_spare);
        std::swap(m_image, m_spare);
        emit imageChanged();
        return;
    }
    // Any angle other than a quarter turn makes a new picture, with m_backColor as the fill
    // colour.
    setImage(imageops::rotated(m_image, degrees, m_backColor));
}

void ImageDocument::Mirror() {
    requireImage();
    // In place when nobody else holds the picture (see ImageView::Mirror), else into the spare buffer.
    if (!imageops::mirrorInPlace(m_image)) {
        imageops::mirroredInto(m_image, m_spare);
        std::swap(m_image, m_spare);
    }
    emit imageChanged();
}

void ImageDocument::Crop(int x, int y, int width, int height) {
    requireImage();
    const QImage result = imageops::cropped(m_image, x, y, width, height);
    if (result.isNull())
        throw Error(QStringLiteral("A área de corte (%1, %2, %3 x %4) não tem parte dentro da imagem.")
                        .arg(x)
                        .arg(y)
                        .arg(width)
                        .arg(height));
    setImage(result);
}

void ImageDocument::Resize(int width, int height) {
    requireImage();
    if (width < 1 || height < 1)
        throw Error(QStringLiteral("O novo tamanho (%1 x %2) é pequeno demais: a imagem precisa ter ao menos "
                                   "1 x 1 pixel.")
                        .arg(width)
                        .arg(height));
    const QImage result = imageops::resized(m_image, width, height);
    if (result.isNull())
        throw Error(
            QStringLiteral("Não há memória para a imagem no novo tamanho (%1 x %2).").arg(width).arg(height));
    // The same length of the specimen now covers as many more or fewer pixels as the picture grew or
    // shrank. Sizes that changed apart (beyond the rounding of a percentage) leave no single scale.
    const double alongX = double(width) / m_image.width(), alongY = double(height) / m_image.height();
    // Example: 1000 x 800 resized to 500 x 400 gives 0.5 along both axes, so the scale halves.
    // Resized to 500 x 800, the factors 0.5 and 1 differ, so the scale becomes 0, meaning unknown.
    // The factors use the old size, so this step must come before setImage().
    m_pixelsPerMm = std::abs(alongX - alongY) <= 0.01 * std::max(alongX, alongY)
                        ? m_pixelsPerMm * std::sqrt(alongX * alongY)
                        : 0.0;
    setImage(result);
}

void ImageDocument::AdjustBrightness(qint16 value) {
    requireImage();
    // A value of 0 changes nothing, so no work is done and no signal is sent. The same holds for
    // gamma 1 and for all three HSL values at 0.
    if (value != 0)
        setImage(colourops::adjustedBrightness(m_image, value));
}

void ImageDocument::AdjustContrast(qint16 value) {
    requireImage();
    if (value != 0)
        setImage(colourops::adjustedContrast(m_image, value));
}

void ImageDocument::AdjustGamma(float gamma) {
    requireImage();
    if (gamma != 1.0f)
        setImage(colourops::adjustedGamma(m_image, gamma));
}

void ImageDocument::AdjustHSL(qint16 hue, qint16 saturation, qint16 lightness) {
    requireImage();
    if (hue != 0 || saturation != 0 || lightness != 0)
        setImage(colourops::adjustedHsl(m_image, hue, saturation, lightness));
}

void ImageDocument::SaveFile() const {
    requireImage();
    JpegSettings jpeg = m_jpeg;
    // One centimetre is ten millimetres. An unknown scale of 0 is passed on as 0.
    jpeg.dotsPerCentimetre = m_pixelsPerMm * 10;
    savePicture(m_image, m_saveFileName, m_saveFileType, jpeg, m_xmpPacket);
}

} // namespace sorvan
