#pragma once

#include "catalogue/archive/archivejob.h"
#include "catalogue/archive/archivequeue.h"
#include "data/settings/velmosettings.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace sorvan {
class Dialogs;
}

namespace sorvan::catalogue {

class ExamCatalogue;
class ExamSession;

// Sending the open exam's pictures to the hospital's DICOM archive ([DICOM] of Velmo.ini): one image
// or the whole exam at the user's request, with a progress window and "Parar"; and, in automatic mode,
// every filed image through a queue that survives a restart and is retried, with growing pauses,
// while the archive cannot be reached. Each image the archive accepts is marked in the user's own
// store, by stored name, with the moment it was accepted. The settings are read afresh at every use.
class DicomArchive : public QObject {
    Q_OBJECT
public:
    // `window` owns the messages and the progress window.
    DicomArchive(ExamSession& session, ExamCatalogue& catalogue, data::UserStore userStore,
                 ArchiveQueue queue, QWidget* window, QObject* parent = nullptr);
    ~DicomArchive() override;

    // Whether an archive is named ("Destino"): without one nothing of the sending shows.
    bool configured() const;
    bool automatic() const;

    // "Enviar ao arquivo DICOM": catalogue entry `index`, or every image of the open exam. The outcome
    // is told when the sending is over (sendingFinished()).
    void sendImage(int index);
    void sendExam();
    bool sending() const { return m_job != nullptr; }

    // Automatic mode: an image filed into the open exam joins the queue (nothing when the mode is off).
    void imageFiled(const QString& storedName);
    // Sends what the queue holds now, unless a sending of the queue is under way.
    void processQueue();
    const ArchiveQueue& queue() const { return m_queue; }
    // The pause before the queue is tried again after `failures` failed tries in a row. By default
    // 5 s, doubling up to 5 minutes.
    using Backoff = std::function<std::chrono::milliseconds(int failures)>;
    void setBackoff(Backoff backoff) { m_backoff = std::move(backoff); }
    static std::chrono::milliseconds defaultBackoff(int failures);
    // Why the queue's last try failed; empty after a try that sent everything.
    const QString& queueProblem() const { return m_queueProblem; }

    // The images this user sent, by stored name.
    QHash<QString, QDateTime> sentImages() const { return m_userStore.dicomSent(); }
    // "Enviada ao arquivo DICOM em 13/05/2024 10:22".
    static QString sentNote(const QDateTime& when);

    // The progress window of a sending asked for by the user, while there is one.
    QProgressDialog* progressDialog() const { return m_progress; }

signals:
    // A sending asked for by the user begins, its progress window up: `job` starts once this returns.
    void sendingStarted(ArchiveJob* job);
    // The archive accepted an image: its tile is marked.
    void imageSent(const QString& storedName, const QDateTime& when);
    // A sending asked for by the user is over and its outcome was told.
    void sendingFinished();
    // The number of images waiting in the queue changed (also at each try).
    void waitingChanged(int waiting);

private:
    void send(std::vector<ArchiveImage> images);
    void finishUserSending();
    void finishQueueSending();
    void retryLater();
    std::unique_ptr<ArchiveJob> makeJob(std::vector<ArchiveImage> images);
    ArchiveImage imageOf(size_t index) const;
    void record(const ArchiveImage& image, const ArchiveOutcome& outcome);

    ExamSession& m_session;
    ExamCatalogue& m_catalogue;
    Dialogs& m_dialogs;
    data::UserStore m_userStore;
    ArchiveQueue m_queue;
    QWidget* m_window;
    std::unique_ptr<ArchiveJob> m_job;       // the user's sending
    std::unique_ptr<ArchiveJob> m_queueJob;  // the queue's
    std::vector<QueuedImage> m_queueSending; // the entries of m_queueJob, in its order
    QPointer<QProgressDialog> m_progress;
    QTimer* m_retry;
    Backoff m_backoff = &DicomArchive::defaultBackoff;
    int m_failures = 0;
    QString m_queueProblem;
};

} // namespace sorvan::catalogue
