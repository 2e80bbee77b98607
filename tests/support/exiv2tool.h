#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace sorvan::test {

// The XMP properties of a picture file as an outside reader sees them: the exiv2 command-line tool
// ("exiv2 -px"), by key ("Xmp.sorvan.exam", "Xmp.dc.identifier"). Empty when the tool finds none or
// fails; `output` gets what it printed.
inline QMap<QString, QString> xmpByExiv2Tool(const QString& path, QString* output = nullptr) {
    QProcess tool;
    tool.start(QStringLiteral("exiv2"), {QStringLiteral("-px"), path});
    tool.waitForFinished(60000);
    const QString printed = QString::fromUtf8(tool.readAllStandardOutput());
    if (output)
        *output = printed + QString::fromUtf8(tool.readAllStandardError());
    QMap<QString, QString> properties;
    // Each line: key, type, count and the value, which may hold blanks.
    for (const QString& line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() >= 3)
            properties.insert(words[0], words.mid(3).join(QLatin1Char(' ')));
    }
    return properties;
}

} // namespace sorvan::test
