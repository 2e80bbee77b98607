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

signals:
    // `imagem` is null unless `estado` is Ready.
    void thumbnailReady(const QString& path, sorvan::catalogue::ThumbnailState estado, const QImage& imagem);
};

// Decodes reduced copies on every core and keeps them by path, file size, modification time and
// requested size, so rebuilding the strip after one filing decodes one picture, not all of them.
// The user-interface thread only looks at the file's size and time and receives finished pictures;
// the waiting requests form one queue that the worker threads take from, front first.
class ThumbnailLoader : public ThumbnailSource {
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    void request(const QString& path, QSize targetSize) override;
    void prioritize(const QStringList& paths) override;

    // How many pictures were decoded since creation (to see that the cache does its work).
    int decodeCount() const { return m_decodeCount; }
    // Whether a decode is waiting or running, or an answer is still to be told.
    bool busy() const { return !m_pending.isEmpty() || !m_immediate.empty(); }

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
        int workers = 0;
        bool closing = false;
    };
    struct Answer {
        QString path;
        ThumbnailState estado;
        QImage picture;
    };

    void work();
    void finish(const Decoded& r);
    void answerLater(Answer resposta);
    void answerImmediate();

    QThreadPool m_pool;
    Queue m_queue;
    QCache<QString, QImage> m_cache;
    QHash<QString, QString> m_pending; // key -> path, while its decode waits or runs
    QHash<QString, QString> m_latest;  // path -> key of its latest request (empty: missing)
    std::vector<Answer> m_immediate;   // answers known without decoding, told together
    int m_decodeCount = 0;
};

} // namespace sorvan::catalogue

Q_DECLARE_METATYPE(sorvan::catalogue::ThumbnailState)
