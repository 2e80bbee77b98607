/*
 * Keeps the archive's waiting list in a text file, each change done as read, modify and replace
 * under a lock file beside it. read parses the lines and drops malformed ones; write replaces the
 * whole file through QSaveFile. add and remove give up when the lock cannot be had. entries reads
 * even then.
 */
#include "catalogue/archive/archivequeue.h"

#include "catalogue/filing/handbackfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <algorithm>

namespace sorvan::catalogue {

namespace {
// A writer holds the lock for a moment: a file read, a line added, the file replaced.
constexpr int kLockWaitMs = 10000;

class QueueLock {
public:
    // The lock file is the queue's path with ".lck" added. The folder is made first so that the
    // lock file can be created in it.
    explicit QueueLock(const QString& filePath) : m_lock(filePath + QStringLiteral(".lck")) {
        QDir().mkpath(QFileInfo(filePath).path());
        // Waits up to ten seconds. The lock is released when this object is destroyed, at the end
        // of the caller's scope.
        m_locked = m_lock.tryLock(kLockWaitMs);
    }
    bool locked() const { return m_locked; }

private:
    QLockFile m_lock;
    bool m_locked = false;
};
} // namespace

ArchiveQueue::ArchiveQueue(QString filePath) : m_filePath(std::move(filePath)) {}

QString ArchiveQueue::defaultPath() {
    return QDir(HandBackFolder::perUserFolder()).filePath(QStringLiteral("fila-dicom.txt"));
}

std::vector<QueuedImage> ArchiveQueue::read() const {
    std::vector<QueuedImage> images;
    QFile file(m_filePath);
    // A missing or unreadable file reads as an empty queue.
    if (!file.open(QIODevice::ReadOnly))
        return images;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).remove(QLatin1Char('\r'));
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        // A negative index means no tab, and 0 means an empty exam number; a tab at the end means
        // an empty stored name. This also drops the empty piece after the final newline. For
        // "123\tA.jpg" the tab is at 3, giving "123" and "A.jpg".
        if (tab <= 0 || tab == text.size() - 1)
            continue;
        images.push_back({text.left(tab), text.mid(tab + 1)});
    }
    return images;
}

bool ArchiveQueue::write(const std::vector<QueuedImage>& images) const {
    // QSaveFile writes to a temporary file, and commit replaces the target only if all went well,
    // so a failed write leaves the old list in place.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (const QueuedImage& image : images)
        text += image.examNumber.toUtf8() + '\t' + image.storedName.toUtf8() + '\n';
    file.write(text);
    return file.commit();
}

std::vector<QueuedImage> ArchiveQueue::entries() const {
    if (!QFileInfo::exists(m_filePath))
        return {}; // nothing was ever queued: no folder or lock is made for the asking
    const QueueLock lock(m_filePath);
    return read();
}

bool ArchiveQueue::add(const QueuedImage& image) {
    const QueueLock lock(m_filePath);
    if (!lock.locked())
        return false;
    std::vector<QueuedImage> images = read();
    // An image already waiting counts as success without rewriting the file.
    if (std::find(images.begin(), images.end(), image) != images.end())
        return true;
    images.push_back(image);
    return write(images);
}

bool ArchiveQueue::remove(const std::vector<QueuedImage>& done) {
    const QueueLock lock(m_filePath);
    if (!lock.locked())
        return false;
    std::vector<QueuedImage> images = read();
    const auto end = std::remove_if(images.begin(), images.end(), [&](const QueuedImage& image) {
        return std::find(done.begin(), done.end(), image) != done.end();
    });
    // Nothing matched, so the file is left untouched.
    if (end == images.end())
        return true;
    images.erase(end, images.end());
    return write(images);
}

} // namespace sorvan::catalogue
