/*
 * Derives the hand-back paths from the absolute program folder and manages those files: it clears
 * the last capture's pictures, creates "Capturadas", and moves a finished file into place. Paths
 * are rebuilt on each call, so only the folder is stored.
 */
#include "capture/handbackfolder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace sorvan::capture {

// Made absolute once, so later changes of the working directory do not move the paths.
HandBackFolder::HandBackFolder(const QString& programFolder)
    : m_programFolder(QDir(programFolder).absolutePath()) {}

QString HandBackFolder::capturedFolder() const {
    return QDir(m_programFolder).filePath(QStringLiteral("Capturadas"));
}

QString HandBackFolder::capturedJpeg() const {
    return QDir(capturedFolder()).filePath(QStringLiteral("captura.jpg"));
}

QString HandBackFolder::grabJpeg() const {
    return QDir(m_programFolder).filePath(QStringLiteral("captura.jpg"));
}

QString HandBackFolder::grabBitmap() const {
    return QDir(m_programFolder).filePath(QStringLiteral("captura.bmp"));
}

void HandBackFolder::deleteGrabs() const {
    QFile::remove(grabJpeg());
    QFile::remove(capturedJpeg());
}

bool HandBackFolder::createCapturedFolder() const {
    return QDir().mkpath(capturedFolder());
}

bool HandBackFolder::moveToCapturedFolder(const QString& source) const {
    // rename() replaces the target in one step: a reader sees the old picture or the new one.
    return std::rename(QFile::encodeName(source).constData(),
                       QFile::encodeName(capturedJpeg()).constData()) == 0;
}

} // namespace sorvan::capture
