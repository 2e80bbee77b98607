#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <deque>
#include <memory>
#include <vector>

namespace sorvan::catalogue {

// What a thumbnail shows of its file.
enum class ThumbnailState { Loading, Ready, Missing, Unreadable };

// The key under which a thumbnail picture carries (QImage::text) the exam number its file says it
// belongs to (examidentity.h); absent when the file says none.
inline constexpr char kThumbnailExamKey[] = "sorvan.exam";

// Where the strip gets its reduced pictures. Requests return at once; the pictures arrive by signal.
class ThumbnailSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Asks for the picture at `path` (a file-system path) reduced to fit `targetSize`. Every request
    // is answered, in the order the requests were made unless `prioritize` says otherwise.
    virtual void request(const QString& path, QSize targetSize) = 0;
    // The pictures of `paths` still waiting are wanted first (the user scrolled to them).
    virtual void prioritize(const QStringList& paths) { Q_UNUSED(paths); }
    // For pictures the asker already holds: answers again those whose file changed, went away or came
    // back since they were last asked for (another workstation rewrote one under the same name). The
    // others need no answer (the one they had stands, or is still on its way); this plain version asks
    // for every path again, the loader answers changed files only.
    virtual void recheck(const QStringList& paths, QSize targetSize) {
        for (const QString& path : paths)
            request(path, targetSize);
    }

signals:
    // `picture` is null unless `state` is Ready.
    void thumbnailReady(const QString& path, sorvan::catalogue::ThumbnailState state, const QImage& picture);
};

// Decodes reduced copies on every core and keeps them by path, file size, modification time and
// requested size (with the exam number the file carries, read in the same pass: kThumbnailExamKey), so
// rebuilding the strip after one filing decodes one picture, not all of them. The user-interface thread only
// looks at the file's size and time and receives finished pictures (the files of a recheck are looked at on
// another thread); the waiting requests form one queue that the worker threads take from, front first.
class ThumbnailLoader : public ThumbnailSource {
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    void request(const QString& path, QSize targetSize) override;
    void prioritize(const QStringList& paths) override;
    void recheck(const QStringList& paths, QSize targetSize) override;

    // How many pictures were decoded since creation (to see that the cache does its work).
    int decodeCount() const { return m_decodeCount; }
    // Whether a decode is waiting or running, files of a recheck are being looked at, or an answer is
    // still to be told.
    bool busy() const { return !m_pending.isEmpty() || !m_immediate.empty() || m_checking > 0; }

private:
    struct Request {
        QString key;
        QString path;
        QSize targetSize;
    };
    struct Decoded {
        QString key;
        QString path;
        QImage picture;
    };
    // Shared with the worker threads, under its mutex.
    struct Queue {
        QMutex mutex;
        std::deque<Request> requests;
        std::vector<Decoded> done; // finished, not yet taken by the user-interface thread
        int workers = 0;
        bool closing = false;
    };
    struct Answer {
        QString path;
        ThumbnailState state;
        QImage picture;
    };
    // What one stat said of a file: its size and modification time, or that it is not there.
    struct FileStamp {
        bool present = false;
        qint64 size = 0;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    // A file a recheck looks at, away from the user-interface thread: what it looked like at its path's
    // latest request.
    struct Check {
        QString path;
        QByteArray file;
        FileStamp stamp;
    };
    // The latest request for a path: what its file looked like then, and the key it was asked under.
    struct Latest {
        QByteArray file; // the absolute path as the system takes it
        FileStamp stamp;
        QSize targetSize;
        QString key; // empty when the file was missing
    };

    static FileStamp stampOf(const QByteArray& file);
    // The key of the latest request for `path`; empty when its file was missing or it was never asked.
    const QString& latestKey(const QString& path) const;
    void work();
    void finishDone();
    void finish(const Decoded& r);
    void checked(const std::vector<Check>& changed, QSize targetSize);
    void answerLater(Answer answer);
    void answerImmediate();

    QThreadPool m_pool;
    QThreadPool m_checkPool; // one thread that looks at the files of rechecks, in their order
    int m_checking = 0;      // rechecks whose files are being looked at
    Queue m_queue;
    QCache<QString, QImage> m_cache;
    QHash<QString, QString> m_pending; // key -> path, while its decode waits or runs
    QHash<QString, Latest> m_latest;   // path -> its latest request
    std::vector<Answer> m_immediate;   // answers known without decoding, told together
    int m_decodeCount = 0;
};

} // namespace sorvan::catalogue

Q_DECLARE_METATYPE(sorvan::catalogue::ThumbnailState)
