/*
 * Builds the stored names of filed images and converts them to disk paths. Names keep backslashes;
 * diskPath turns them into slashes only where the file system is touched.
 */
#include "catalogue/filing/names.h"

#include <QDir>

namespace sorvan::catalogue {

QString diskPath(const QString& path) {
    QString onDisk = path;
    onDisk.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return onDisk;
}

QString fileNameOf(const QString& path) {
    // Both separators are searched and the later one wins. With neither, lastIndexOf gives -1 and
    // mid(0) returns the whole path.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(slash + 1);
}

QString imageFileName(const QString& exam, const QString& stage, int piece, int order) {
    QString base = exam + stage;
    // Reception ("R") images carry no piece. Exam "777", stage "R", order 3 gives "777R3.jpg";
    // stage "A", piece 2, order 1 gives "777A21.jpg".
    if (stage != QLatin1String("R"))
        base += QString::number(piece);
    base += QString::number(order);
    for (const char16_t c : kReservedCharacters)
        if (c != 0)
            base.replace(QChar(c), QLatin1Char('_'));
    return base + QStringLiteral(".jpg");
}

QString monthFolder(const QDate& day) {
    return day.toString(QStringLiteral("yyyy")) + QLatin1Char('\\') + day.toString(QStringLiteral("MM")) +
           QLatin1Char('\\');
}

QString annotationFileOf(const QString& imagePath) {
    return imagePath + QStringLiteral(".tif");
}

QString storedNameThisMonth(const QString& imageRoot, const QString& exam, const QString& stage, int piece,
                            int order, const QDate& day) {
    const QString month = monthFolder(day);
    QDir().mkpath(diskPath(imageRoot + month));
    return month + imageFileName(exam, stage, piece, order);
}

} // namespace sorvan::catalogue
