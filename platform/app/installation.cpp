/*
 * Finds where the programs' own files and companion executables lie, gives the build's version,
 * and answers the "--" options before a program starts.
 */
#include "platform/app/installation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

namespace sorvan {

QString ownFilesFolder(const QString& programFolder) {
    // cleanPath folds the "..": /usr/bin gives /usr/lib/sorvan; the build tree has no such folder,
    // so the executable's own folder is used.
    const QString installed = QDir::cleanPath(programFolder + QStringLiteral("/../lib/sorvan"));
    return QFileInfo(installed).isDir() ? installed : programFolder;
}

QString companionProgram(const QString& programFolder, const QString& name) {
    const QFileInfo beside(QDir(programFolder).filePath(name));
    if (beside.isFile()) // even when it cannot be run: starting it then says why
        return beside.absoluteFilePath();
    // Empty when nothing is found on PATH.
    return QStandardPaths::findExecutable(name);
}

QString sorvanVersion() {
    return QStringLiteral(SORVAN_VERSION);
}

std::optional<int> answerCommandLine(int argc, char** argv, const ProgramUsage& usage) {
    const auto usageText = [&usage] {
        return QStringLiteral("Uso: %1\n\n%2\n\nOpções:\n"
                              "  --help     mostra esta ajuda e termina\n"
                              "  --version  mostra a versão e termina\n")
            .arg(usage.synopsis, usage.description);
    };
    // The program's name is the first word of the synopsis, for example "Sorvan".
    const QString name = usage.synopsis.section(QLatin1Char(' '), 0, 0);
    // The first word starting with "--" decides, and every other word is skipped: "Sorvan 123
    // --help" prints the usage, and a bare "--" counts as an unknown option.
    for (int i = 1; i < argc; ++i) {
        const QString word = QString::fromLocal8Bit(argv[i]);
        if (!word.startsWith(QLatin1String("--")))
            continue;
        if (word == QLatin1String("--help")) {
            std::fputs(usageText().toLocal8Bit().constData(), stdout);
            return 0;
        }
        if (word == QLatin1String("--version")) {
            std::fputs(QStringLiteral("%1 %2\n").arg(name, sorvanVersion()).toLocal8Bit().constData(),
                       stdout);
            return 0;
        }
        std::fputs(QStringLiteral("%1: opção desconhecida: %2\n\n%3")
                       .arg(name, word, usageText())
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 2;
    }
    return std::nullopt;
}

} // namespace sorvan
