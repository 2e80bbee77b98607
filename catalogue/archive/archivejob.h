#pragma once

#include "catalogue/archive/dicomobject.h"
#include "catalogue/archive/dicomsender.h"

#include <QDateTime>
#include <QObject>
#include <atomic>
#include <optional>
#include <vector>

class QThread;

namespace sorvan::catalogue {

// What became of one image of a sending.
struct ArchiveOutcome {
    bool sent = false;
    QDateTime when;  // the moment the archive accepted it
    QString message; // why not, for the user
};

// Sends images to the archive on a thread of its own, one association for all of them, so that the
// interface stays free: it shows the progress and may stop the sending between two images. An image
// the archive did not accept is never taken for sent. When the connection is lost, the next image
// tries a fresh one once; if that fails too, the archive is taken for down and the images left get
// its message without waiting for it again.
class ArchiveJob : public QObject {
    Q_OBJECT
public:
    ArchiveJob(ArchiveAddress address, ArchiveUids uids, std::vector<ArchiveImage> images,
               QObject* parent = nullptr);
    ~ArchiveJob() override; // stops and waits for the thread

    void start();
    // "Parar": no image after the one being sent is begun. The images not begun have no outcome.
    void stop() { m_stop = true; }
    bool stopped() const { return m_stop; }
    bool running() const;

    const std::vector<ArchiveImage>& images() const { return m_images; }
    // One per image once finished() was signalled; nothing for an image not begun (stopped).
    const std::vector<std::optional<ArchiveOutcome>>& outcomes() const { return m_outcomes; }

signals:
    // From the sending thread, before image `index` (0-based) of `total` is read and sent.
    void imageStarting(int index, int total);
    // From the sending thread, once image `index` is settled (see outcomes()).
    void imageDone(int index, bool sent, const QDateTime& when, const QString& message);
    // In the job's own thread, once the sending is over.
    void finished();

private:
    void run();

    ArchiveAddress m_address;
    ArchiveUids m_uids;
    std::vector<ArchiveImage> m_images;
    std::vector<std::optional<ArchiveOutcome>> m_outcomes;
    std::atomic<bool> m_stop = false;
    QThread* m_thread = nullptr;
};

} // namespace sorvan::catalogue
