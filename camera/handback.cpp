/*
 * Path helpers and the hand-back writer. Names are split on "\", "/" or ":" and become disk paths
 * through catalogue::diskPath only when a file is opened or removed. HandBackFiles::write clears
 * the four capture files, creates "Capturadas\", saves the picture there as BMP, then hands that
 * bitmap's name to ConvertBMP_JPG. ConvertBMP_JPG reads the bitmap back from disk and writes the
 * JPEG beside it. So write() must finish the bitmap before the conversion can run.
 */
#include "camera/handback.h"

#include "catalogue/filing/names.h"

#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/jpeg/jpeg.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

namespace sorvan::camera {

namespace {

// Takes the highest index of the three separators, or -1 when none occurs. With -1, fileNamePart's
// "+ 1" starts at 0 and returns the whole name. For "C:\a\b.bmp" the result is 4, the last
// backslash.
qsizetype lastSeparator(const QString& path) {
    qsizetype at = -1;
    for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        at = std::max(at, path.lastIndexOf(c));
    return at;
}

void removeIfPresent(const QString& path) {
    QFile::remove(fileSystemPath(path));
}

} // namespace

QString fileSystemPath(const QString& path) {
    return catalogue::diskPath(path);
}

QString fileNamePart(const QString& path) {
    return path.mid(lastSeparator(path) + 1);
}

QString extensionOf(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot only counts when it comes after the last separator, so "dir.x\file" gives an empty
    // extension. For "Capturadas\captura.bmp" the separator is at 10 and the dot at 18, giving
    // ".bmp".
    return dot > lastSeparator(path) ? path.mid(dot) : QString();
}

bool ConvertBMP_JPG(const QString& xFile, int Quality, Dialogs& dialogs, double pixelsPerMm) {
    const QString extension = extensionOf(xFile);
    // The comparison is case-sensitive, so a name ending in ".BMP" is refused with the notice.
    if (extension != QLatin1String(".bmp")) {
        dialogs.notice(nullptr, QStringLiteral("Formato diferente de bmp\rFormato atual : ") + extension);
        return false;
    }
    QImageReader reader(fileSystemPath(xFile), "bmp");
    const QImage bitmap = reader.read();
    if (bitmap.isNull())
        throw Error(QStringLiteral("Não foi possível ler a imagem %1.\rMensagem: %2")
                        .arg(xFile, reader.errorString()));
    // Drops exactly the extension's characters (4 for ".bmp") and appends ".jpg":
    // "Capturadas\captura.bmp" becomes "Capturadas\captura.jpg".
    const QString jpeg = xFile.left(xFile.size() - extension.size()) + QStringLiteral(".jpg");
    JpegSettings settings = JpegSettings::withQuality(Quality);
    // Converts pixels per millimetre to dots per centimetre: 12.5 px/mm gives 125. A scale of 0
    // stays 0.
    settings.dotsPerCentimetre = pixelsPerMm * 10;
    saveJpeg(bitmap, fileSystemPath(jpeg), settings);
    return true;
}

HandBackFiles::HandBackFiles(const QString& programFolder) : m_handBack(programFolder) {
    // The program folder as given when it holds the files, so that the names keep their form.
    m_folder = m_handBack.folder() == m_handBack.programFolder() ? programFolder : m_handBack.folder();
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')) && !m_folder.endsWith(QLatin1Char('\\')))
        m_folder += QLatin1Char('/');
}

bool HandBackFiles::write(const QImage& picture, Dialogs& dialogs, double pixelsPerMm) const {
    // The removals ignore their results. A stale grab or capture that cannot be deleted does not
    // stop the new capture here.
    removeIfPresent(m_folder + QStringLiteral("captura.jpg"));
    removeIfPresent(jpegPath());
    removeIfPresent(m_folder + QStringLiteral("captura.bmp"));
    removeIfPresent(bitmapPath());

    const QString folder = m_folder + QStringLiteral("Capturadas\\");
    if (!QDir().mkpath(fileSystemPath(folder)))
        throw Error(QStringLiteral("Não foi possível criar a pasta %1.").arg(folder));

    QSaveFile file(fileSystemPath(bitmapPath()));
    // The checks short-circuit in order: open, encode, commit. QSaveFile writes the bitmap under
    // its final name only when commit succeeds.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "BMP") || !file.commit())
        throw Error(QStringLiteral("Não foi possível gravar a captura em %1.\rMensagem: %2")
                        .arg(bitmapPath(), file.errorString()));

    // Quality 100 matches the JPEG that the hand-back files promise.
    return ConvertBMP_JPG(bitmapPath(), 100, dialogs, pixelsPerMm);
}

} // namespace sorvan::camera
