/*
 * Builds the file paths of a capture hand-back under one program folder: captura.jpg and
 * captura.bmp at its top, and captura.jpg inside its Capturadas subfolder. It can also delete both
 * JPEGs, create the subfolder and move a file into it. Every path comes from the folder made
 * absolute in the constructor.
 */
#include "capture/pastaretorno.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace sorvan::capture {

// Resolved against the working directory once, so later paths stay the same if that directory
// changes.
PastaRetorno::PastaRetorno(const QString& programFolder)
    : m_programFolder(QDir(programFolder).absolutePath()) {}

QString PastaRetorno::capturadas() const {
    return QDir(m_programFolder).filePath(QStringLiteral("Capturadas"));
}

QString PastaRetorno::capturadasJpg() const {
    return QDir(capturadas()).filePath(QStringLiteral("captura.jpg"));
}

QString PastaRetorno::capturaJpg() const {
    return QDir(m_programFolder).filePath(QStringLiteral("captura.jpg"));
}

QString PastaRetorno::capturaBmp() const {
    return QDir(m_programFolder).filePath(QStringLiteral("captura.bmp"));
}

void PastaRetorno::apagarCapturas() const {
    QFile::remove(capturaJpg());
    QFile::remove(capturadasJpg());
}

bool PastaRetorno::criarCapturadas() const {
    return QDir().mkpath(capturadas());
}

bool PastaRetorno::moverParaCapturadas(const QString& origem) const {
    // rename() replaces the target in one step: a reader sees the old picture or the new one.
    return std::rename(QFile::encodeName(origem).constData(),
                       QFile::encodeName(capturadasJpg()).constData()) == 0;
}

} // namespace sorvan::capture
