#include "capture/handbackfolder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace sorvan::capture {

HandBackFolder::HandBackFolder(const QString& programFolder)
    : m_programFolder(QDir(programFolder).absolutePath()) {}

QString HandBackFolder::capturadas() const {
    return QDir(m_programFolder).filePath(QStringLiteral("Capturadas"));
}

QString HandBackFolder::capturadasJpg() const {
    return QDir(capturadas()).filePath(QStringLiteral("captura.jpg"));
}

QString HandBackFolder::capturaJpg() const {
    return QDir(m_programFolder).filePath(QStringLiteral("captura.jpg"));
}

QString HandBackFolder::capturaBmp() const {
    return QDir(m_programFolder).filePath(QStringLiteral("captura.bmp"));
}

void HandBackFolder::apagarCapturas() const {
    QFile::remove(capturaJpg());
    QFile::remove(capturadasJpg());
}

bool HandBackFolder::criarCapturadas() const {
    return QDir().mkpath(capturadas());
}

bool HandBackFolder::moverParaCapturadas(const QString& origem) const {
    // rename() replaces the target in one step: a reader sees the old picture or the new one.
    return std::rename(QFile::encodeName(origem).constData(),
                       QFile::encodeName(capturadasJpg()).constData()) == 0;
}

} // namespace sorvan::capture
