#include "catalogue/filing/handbackfolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sorvan::catalogue {

namespace {

// A file can be created in `dir` now, by this user. Asked by creating one, not by reading the mode
// bits: those say nothing of a read-only mount, and nothing at all to the superuser.
bool canCreateFileIn(const QString& dir) {
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".captura-XXXXXX")));
    return probe.open();
}

// Every hand-back file can be written in `folder`: "Capturadas" exists or can be made, and files can
// be created in both.
bool holdsHandBackFiles(const QString& folder) {
    const QString captured = QDir(folder).filePath(QStringLiteral("Capturadas"));
    return QDir().mkpath(captured) && canCreateFileIn(folder) && canCreateFileIn(captured);
}

} // namespace

HandBackFolder::HandBackFolder(const QString& programFolder)
    : m_programFolder(QDir(programFolder).absolutePath()) {}

QString HandBackFolder::perUserFolder() {
    // The workstation's AppLocalDataLocation, spelt out: the camera program, under its own
    // application name, must arrive at the same folder.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Brask/Sorvan"));
}

QString HandBackFolder::folder() const {
    if (m_folder.isEmpty()) {
        if (holdsHandBackFiles(m_programFolder)) {
            m_folder = m_programFolder;
        } else {
            m_folder = perUserFolder();
            QDir().mkpath(m_folder); // when this fails too, the first write says so
        }
    }
    return m_folder;
}

QString HandBackFolder::capturedFolder() const {
    return QDir(folder()).filePath(QStringLiteral("Capturadas"));
}

QString HandBackFolder::capturedJpeg() const {
    return QDir(capturedFolder()).filePath(QStringLiteral("captura.jpg"));
}

QString HandBackFolder::grabJpeg() const {
    return QDir(folder()).filePath(QStringLiteral("captura.jpg"));
}

QString HandBackFolder::grabBitmap() const {
    return QDir(folder()).filePath(QStringLiteral("captura.bmp"));
}

QString HandBackFolder::lockFile() const {
    return QDir(folder()).filePath(QStringLiteral("captura.lck"));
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

HandBackLock::HandBackLock(const HandBackFolder& folder) : m_path(folder.lockFile()) {}

HandBackLock::~HandBackLock() {
    release();
}

void HandBackLock::release() {
    if (m_fd >= 0)
        ::close(m_fd); // lets the lock go
    m_fd = -1;
    m_held = false;
}

bool HandBackLock::acquire(std::chrono::milliseconds wait) {
    if (m_held)
        return true;
    m_busy = false;
    if (m_fd < 0) {
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QDir().mkpath(folder)) {
            m_message =
                QStringLiteral("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        const QByteArray path = QFile::encodeName(m_path);
        // Not inherited by programs started meanwhile (the camera program), which would keep the
        // lock alive after this capture. A lock file of another user may be readable only: a lock
        // on a file opened for reading is as exclusive.
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            m_message =
                QStringLiteral("Não foi possível abrir o arquivo %1.\rMensagem: %2")
                    .arg(QDir::toNativeSeparators(m_path), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            m_message.clear();
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_message =
                QStringLiteral("Não foi possível bloquear o arquivo %1.\rMensagem: %2")
                    .arg(QDir::toNativeSeparators(m_path), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (deadline.hasExpired()) {
            m_busy = true;
            m_message = busyText();
            return false;
        }
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(20);
    }
}

} // namespace sorvan::catalogue
