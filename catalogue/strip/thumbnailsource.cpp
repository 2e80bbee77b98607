#include "catalogue/strip/thumbnailsource.h"

#include "catalogue/filing/examidentity.h"
#include "platform/error.h"
#include "platform/imaging/imageio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qplatformdefs.h>

namespace sorvan::catalogue {

namespace {

// Reduced copies kept in memory, in bytes: about 2,400 strip tiles of 114 pixels. The tiles show the
// same shared pictures, so an exam's strip costs its thumbnails once.
constexpr int kCacheBytes = 128 * 1024 * 1024;

// Decodes at reduced scale where the format allows it (JPEG does), so a large photo never exists
// whole in memory. A file the editor would refuse (damaged, truncated) gives a null picture: the tile
// is marked unreadable, never shown as a picture that cannot be opened.
QImage decodeReduced(const QString& path, QSize targetSize) {
    try {
        QImage picture = loadPictureReduced(path, targetSize);
        // Of the file's metadata only the exam it says it belongs to is kept with the thumbnail.
        const auto identity = examIdentityOf(picture);
        picture.setText(QString::fromLatin1(kXmpTextKey), QString());
        if (identity)
            picture.setText(QString::fromLatin1(kThumbnailExamKey), identity->numExame);
        return picture;
    } catch (const Error&) {
        return {};
    }
}

} // namespace

ThumbnailLoader::ThumbnailLoader(QObject* parent) : ThumbnailSource(parent) {
    qRegisterMetaType<ThumbnailState>();
    m_cache.setMaxCost(kCacheBytes);
    // Every core decodes: the user-interface thread only stats files and takes finished pictures,
    // one short event per picture.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    m_checkPool.setMaxThreadCount(1);
}

ThumbnailLoader::~ThumbnailLoader() {
    {
        QMutexLocker lock(&m_queue.mutex);
        m_queue.closing = true;
        m_queue.requests.clear();
    }
    // Answers a worker posts meanwhile die with this object.
    m_pool.waitForDone();
    m_checkPool.waitForDone();
}

ThumbnailLoader::FileStamp ThumbnailLoader::stampOf(const QByteArray& file) {
    // One stat, read raw.
    QT_STATBUF state;
    if (QT_STAT(file.constData(), &state) != 0 || !S_ISREG(state.st_mode))
        return {};
    return {true, qint64(state.st_size), qint64(state.st_mtim.tv_sec), qint64(state.st_mtim.tv_nsec)};
}

void ThumbnailLoader::request(const QString& path, QSize targetSize) {
    const QString absolute = QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath();
    QByteArray fileName = QFile::encodeName(absolute);
    const FileStamp stamp = stampOf(fileName);
    if (!stamp.present) {
        m_latest.insert(path, {std::move(fileName), stamp, targetSize, QString()});
        // Told later, like every answer, so the asker is ready for it.
        answerLater({path, ThumbnailState::Missing, {}});
        return;
    }
    const QString key = absolute + QLatin1Char('|') + QString::number(stamp.size) + QLatin1Char('|') +
                        QString::number(stamp.seconds) + QLatin1Char('.') +
                        QString::number(stamp.nanoseconds) + QLatin1Char('|') +
                        QString::number(targetSize.width()) + QLatin1Char('x') +
                        QString::number(targetSize.height());
    m_latest.insert(path, {std::move(fileName), stamp, targetSize, key});
    if (const QImage* ready = m_cache.object(key)) {
        answerLater({path, ThumbnailState::Ready, *ready});
        return;
    }
    if (m_pending.contains(key))
        return; // its answer serves this request too
    m_pending.insert(key, path);
    ++m_decodeCount;
    QMutexLocker lock(&m_queue.mutex);
    m_queue.requests.push_back({key, path, targetSize});
    if (m_queue.workers < m_pool.maxThreadCount()) {
        ++m_queue.workers;
        m_pool.start([this] { work(); });
    }
}

void ThumbnailLoader::recheck(const QStringList& paths, QSize targetSize) {
    // The files are looked at on another thread, so a rebuild of the strip costs the user-interface
    // thread a table lookup per kept tile. Only files that changed come back, together, and are asked
    // for again; the others keep their answer and are told nothing.
    std::vector<Check> checks;
    checks.reserve(size_t(paths.size()));
    for (const QString& path : paths) {
        const auto latest = m_latest.constFind(path);
        if (latest == m_latest.cend() || latest->targetSize != targetSize)
            request(path, targetSize);
        else
            checks.push_back({path, latest->file, latest->stamp});
    }
    if (checks.empty())
        return;
    ++m_checking;
    m_checkPool.start([this, checks = std::move(checks), targetSize] {
        std::vector<Check> changed;
        for (const Check& c : checks)
            if (stampOf(c.file) != c.stamp)
                changed.push_back(c);
        QMetaObject::invokeMethod(
            this, [this, changed = std::move(changed), targetSize] { checked(changed, targetSize); },
            Qt::QueuedConnection);
    });
}

void ThumbnailLoader::checked(const std::vector<Check>& changed, QSize targetSize) {
    --m_checking;
    for (const Check& c : changed) {
        // A request made meanwhile looked at the file afresh: its answer is the one that counts.
        const auto latest = m_latest.constFind(c.path);
        if (latest != m_latest.cend() && latest->targetSize == targetSize && latest->stamp == c.stamp)
            request(c.path, targetSize);
    }
}

void ThumbnailLoader::prioritize(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    const QSet<QString> firstPaths(paths.begin(), paths.end());
    QMutexLocker lock(&m_queue.mutex);
    std::stable_partition(m_queue.requests.begin(), m_queue.requests.end(),
                          [&](const Request& p) { return firstPaths.contains(p.path); });
}

const QString& ThumbnailLoader::latestKey(const QString& path) const {
    static const QString none;
    const auto latest = m_latest.constFind(path);
    return latest == m_latest.cend() ? none : latest->key;
}

void ThumbnailLoader::work() {
    // Runs on a worker thread: takes requests from the front until none is left.
    for (;;) {
        Request request;
        {
            QMutexLocker lock(&m_queue.mutex);
            if (m_queue.closing || m_queue.requests.empty()) {
                --m_queue.workers;
                return;
            }
            request = std::move(m_queue.requests.front());
            m_queue.requests.pop_front();
        }
        Decoded r{request.key, request.path, decodeReduced(request.path, request.targetSize)};
        // Finished pictures wait together: one event takes every picture done since the last, so a
        // folder's worth costs the window a few events, not one per picture.
        bool first = false;
        {
            QMutexLocker lock(&m_queue.mutex);
            first = m_queue.done.empty();
            m_queue.done.push_back(std::move(r));
        }
        if (first)
            QMetaObject::invokeMethod(this, &ThumbnailLoader::finishDone, Qt::QueuedConnection);
    }
}

void ThumbnailLoader::finishDone() {
    std::vector<Decoded> done;
    {
        QMutexLocker lock(&m_queue.mutex);
        done = std::exchange(m_queue.done, {});
    }
    for (const Decoded& r : done)
        finish(r);
}

void ThumbnailLoader::finish(const Decoded& r) {
    m_pending.remove(r.key);
    if (!r.picture.isNull())
        m_cache.insert(r.key, new QImage(r.picture),
                       int(std::min<qsizetype>(r.picture.sizeInBytes(), kCacheBytes)));
    // The file changed or went away while it was decoded: a later request has the answer.
    if (latestKey(r.path) != r.key)
        return;
    if (r.picture.isNull()) {
        emit thumbnailReady(r.path, ThumbnailState::Unreadable, {});
        return;
    }
    emit thumbnailReady(r.path, ThumbnailState::Ready, r.picture);
}

void ThumbnailLoader::answerLater(Answer answer) {
    // Answers found at once (cache, missing file) go out together in one event, however many a
    // rebuild of the strip asks for.
    if (m_immediate.empty())
        QMetaObject::invokeMethod(this, &ThumbnailLoader::answerImmediate, Qt::QueuedConnection);
    m_immediate.push_back(std::move(answer));
}

void ThumbnailLoader::answerImmediate() {
    const std::vector<Answer> answers = std::exchange(m_immediate, {});
    for (const Answer& r : answers) {
        // A later request for the same path may have a different answer on its way.
        const QString& newest = latestKey(r.path);
        if (r.state == ThumbnailState::Missing ? !newest.isEmpty() : m_pending.contains(newest))
            continue;
        emit thumbnailReady(r.path, r.state, r.picture);
    }
}

} // namespace sorvan::catalogue
