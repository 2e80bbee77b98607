/*
 * Sends a fixed list of images on a worker thread and keeps one outcome per image. start makes the
 * thread once. run walks the images in order, emitting imageStarting and imageDone from that
 * thread. The thread's finished signal is relayed as the job's own finished. m_stop is read before
 * each image, so a stop lets the image in hand complete.
 */
#include "catalogue/archive/archivejob.h"

#include "platform/error.h"

#include <QThread>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

namespace sorvan::catalogue {

// Each outcome starts empty and is filled only when run reaches that image, so the images a stop
// skipped keep an empty outcome.
ArchiveJob::ArchiveJob(ArchiveAddress address, ArchiveUids uids, std::vector<ArchiveImage> images,
                       QObject* parent)
    : QObject(parent), m_address(std::move(address)), m_uids(std::move(uids)), m_images(std::move(images)),
      m_outcomes(m_images.size()) {}

ArchiveJob::~ArchiveJob() {
    if (m_thread) {
        // Raising the stop flag first means the wait lasts only for the image being sent and the
        // closing of the association, not for the rest of the list.
        m_stop = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool ArchiveJob::running() const {
    return m_thread && !m_thread->isFinished();
}

void ArchiveJob::start() {
    // A job sends once: a second start is ignored.
    if (m_thread)
        return;
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("ArchiveJob"));
    // The outcomes are read once this arrives, after the thread wrote them.
    connect(m_thread, &QThread::finished, this, &ArchiveJob::finished);
    m_thread->start();
}

void ArchiveJob::run() {
    DicomSender sender(m_address);
    const int total = int(m_images.size());
    std::optional<QString> archiveDown;
    for (int i = 0; i < total && !m_stop; ++i) {
        emit imageStarting(i, total);
        ArchiveOutcome outcome;
        try {
            // Once the retry has also lost the connection, each later image fails here at once
            // with that message through the catch below, without contacting the archive again.
            if (archiveDown)
                throw Error(*archiveDown);
            ArchiveObject object = buildArchiveObject(m_images[size_t(i)], m_uids);
            StoreAnswer answer = sender.store(*object.file->getDataset(), object.sopInstanceUid);
            // An association the archive let go of while idle, or a connection lost: one fresh try.
            if (!answer.accepted && answer.connectionLost) {
                answer = sender.store(*object.file->getDataset(), object.sopInstanceUid);
                if (!answer.accepted && answer.connectionLost)
                    archiveDown = answer.message;
            }
            outcome.sent = answer.accepted;
            outcome.message = answer.message;
            if (outcome.sent)
                outcome.when = QDateTime::currentDateTime();
        } catch (const Error& e) {
            outcome.message = e.message();
        }
        m_outcomes[size_t(i)] = outcome;
        emit imageDone(i, outcome.sent, outcome.when, outcome.message);
    }
    sender.close();
}

} // namespace sorvan::catalogue
