/*
 * Sends the exam's images to the DICOM archive in two ways. The user can send one image or the
 * whole exam, with a modal progress dialog and a closing summary. In automatic mode, images are
 * queued as they are filed and sent in the background, retried after growing pauses. Both ways
 * build an ArchiveJob through makeJob and mark each accepted image through record. m_job and
 * m_queueJob are held apart, so one user sending and one queue sending may run side by side, but
 * never two of either. In automatic mode, the failures of a user sending join the queue.
 */
#include "catalogue/archive/dicomarchive.h"

#include "catalogue/filing/names.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/statements.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QMap>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>

namespace sorvan::catalogue {

namespace {

// The index is 0-based but shown 1-based: index 0 of 3 reads "Enviando imagem 1 de 3".
QString progressText(int index, int total, const QString& storedName) {
    return QStringLiteral("Enviando imagem %1 de %2\n%3")
        .arg(index + 1)
        .arg(total)
        .arg(fileNameOf(storedName));
}

} // namespace

DicomArchive::DicomArchive(ExamSession& session, ExamCatalogue& catalogue, data::UserStore userStore,
                           ArchiveQueue queue, QWidget* window, QObject* parent)
    : QObject(parent), m_session(session), m_catalogue(catalogue), m_dialogs(session.dialogs()),
      m_userStore(std::move(userStore)), m_queue(std::move(queue)), m_window(window),
      m_retry(new QTimer(this)) {
    // processQueue stops the timer and retryLater restarts it, so at most one retry is ever
    // pending.
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &DicomArchive::processQueue);
    // Images left waiting by an earlier run go as soon as the laboratory's database is reached: the
    // queue never makes the connection itself (a workstation without an exam stays unconnected).
    connect(&m_session, &ExamSession::headerChanged, this, &DicomArchive::processQueue);
    // Deferred to the event loop, so that the first pass and its signals come after construction.
    QTimer::singleShot(0, this, &DicomArchive::processQueue);
}

DicomArchive::~DicomArchive() {
    delete m_progress;
}

bool DicomArchive::configured() const {
    return m_session.settings().dicom().configured();
}

bool DicomArchive::automatic() const {
    const data::DicomSettings s = m_session.settings().dicom();
    return s.configured() && s.automatico;
}

QString DicomArchive::sentNote(const QDateTime& when) {
    return QStringLiteral("Enviada ao arquivo DICOM em %1")
        .arg(when.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

std::chrono::milliseconds DicomArchive::defaultBackoff(int failures) {
    using namespace std::chrono_literals;
    // The pause doubles from 5 s with each failure, with the exponent clamped to 0..6. A count of
    // 0 or 1 gives 5 s, 2 gives 10 s, and 3 gives 20 s. From 7 on the shift stays at 6 (320 s),
    // which the cap below cuts to 300 s.
    const std::chrono::milliseconds pause = 5s * (1LL << std::clamp(failures - 1, 0, 6));
    return std::min<std::chrono::milliseconds>(pause, 5min);
}

std::unique_ptr<ArchiveJob> DicomArchive::makeJob(std::vector<ArchiveImage> images) {
    const data::DicomSettings settings = m_session.settings().dicom();
    // Callers catch this: a user sending shows it, and the queue records it and retries.
    if (!settings.configured())
        throw Error(
            QStringLiteral("Nenhum arquivo DICOM está configurado (Destino na seção [DICOM] do Velmo.ini)."));
    return std::make_unique<ArchiveJob>(ArchiveAddress::fromSettings(settings), ArchiveUids(settings.raizUid),
                                        std::move(images));
}

ArchiveImage DicomArchive::imageOf(size_t index) const {
    const ItemCatalogo& item = m_catalogue.items().at(index);
    const data::TdmVelmoImage* dm = m_session.existingModule();
    ArchiveImage image;
    image.path = diskPath(item.caminho);
    image.storedName = item.nomeArmazenado;
    image.examNumber = m_session.examNumber();
    // The patient name is empty when there is no module or no general data.
    image.patientName = dm && dm->quDadosGerais() ? dm->quDadosGerais()->nome : QString();
    image.stage = item.etapa;
    image.order = item.ordem;
    image.legend = item.legenda;
    return image;
}

void DicomArchive::sendImage(int index) {
    // An index outside the catalogue is ignored without a message.
    if (index < 0 || index >= int(m_catalogue.items().size()))
        return;
    send({imageOf(size_t(index))});
}

void DicomArchive::sendExam() {
    std::vector<ArchiveImage> images;
    for (size_t i = 0; i < m_catalogue.items().size(); ++i)
        images.push_back(imageOf(i));
    if (images.empty()) {
        m_dialogs.notice(m_window, QStringLiteral("O exame não tem imagens para enviar ao arquivo DICOM."));
        return;
    }
    send(std::move(images));
}

void DicomArchive::send(std::vector<ArchiveImage> images) {
    // m_job is cleared only when the job's thread has ended, so a stopped sending still blocks a
    // new one until then.
    if (m_job) {
        m_dialogs.notice(m_window,
                         QStringLiteral("O envio anterior ao arquivo DICOM ainda está terminando. Tente "
                                        "de novo em instantes."));
        return;
    }
    try {
        m_job = makeJob(std::move(images));
    } catch (const Error& e) {
        m_dialogs.error(m_window, e.message());
        return;
    }
    const int total = int(m_job->images().size());
    // images is never empty here: sendImage gives one image and sendExam returns on none.
    m_progress = new QProgressDialog(progressText(0, total, m_job->images().front().storedName),
                                     QStringLiteral("Parar"), 0, total, m_window);
    m_progress->setObjectName(QStringLiteral("progressoDICOM"));
    m_progress->setWindowTitle(QStringLiteral("Enviar ao arquivo DICOM"));
    m_progress->setAccessibleName(QStringLiteral("Envio ao arquivo DICOM"));
    m_progress->setWindowModality(Qt::WindowModal);
    // With auto close and auto reset off, reaching the maximum neither hides nor resets the
    // dialog; finishUserSending closes it. A minimum duration of 0 shows it at once.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    m_progress->setValue(0);
    ArchiveJob* job = m_job.get();
    // "Parar" only raises the job's stop flag; the image being sent still completes.
    connect(m_progress, &QProgressDialog::canceled, job, &ArchiveJob::stop);
    // The job's signals come from its thread. With this object as the receiver, Qt queues them, so
    // the lambda runs in this object's thread. After a stop the label and bar no longer advance.
    connect(job, &ArchiveJob::imageStarting, this, [this, job](int index, int count) {
        if (m_progress && !job->stopped()) {
            m_progress->setLabelText(progressText(index, count, job->images()[size_t(index)].storedName));
            m_progress->setValue(index);
        }
    });
    connect(job, &ArchiveJob::imageDone, this,
            [this, job](int index, bool sent, const QDateTime& when, const QString& message) {
                // Each result is recorded as it arrives, so the marks of the images sent before a
                // stop are kept.
                record(job->images()[size_t(index)], {sent, when, message});
            });
    connect(job, &ArchiveJob::finished, this, &DicomArchive::finishUserSending);
    m_progress->show();
    // Emitted before the thread starts, so listeners can connect to the job before any of its
    // signals.
    emit sendingStarted(job);
    job->start();
}

void DicomArchive::record(const ArchiveImage& image, const ArchiveOutcome& outcome) {
    // Only accepted images are marked. A failure leaves the user store unchanged.
    if (!outcome.sent)
        return;
    // A mark that cannot be written leaves the image unmarked: it may be sent again, which is safe.
    m_userStore.setDicomSent(image.storedName, outcome.when);
    emit imageSent(image.storedName, outcome.when);
}

void DicomArchive::finishUserSending() {
    // Taking the job out of m_job first lets a new sending begin while the dialogs below are open.
    std::unique_ptr<ArchiveJob> job = std::move(m_job);
    if (m_progress) {
        m_progress->close();
        m_progress->deleteLater();
    }
    const auto& images = job->images();
    const auto& outcomes = job->outcomes();
    const int total = int(images.size());
    int sent = 0;
    QStringList failed, notBegun;
    std::vector<QueuedImage> toQueue;
    for (size_t i = 0; i < images.size(); ++i) {
        const QString name = fileNameOf(images[i].storedName);
        // An empty outcome means the image was never begun. A filled outcome is either sent or
        // failed, and only failed images are queued.
        if (!outcomes[i])
            notBegun.append(name);
        else if (outcomes[i]->sent)
            ++sent;
        else {
            failed.append(QStringLiteral("%1: %2").arg(name, outcomes[i]->message));
            toQueue.push_back({images[i].examNumber, images[i].storedName});
        }
    }
    // The job is let go of once this signal's handling is over.
    job.release()->deleteLater();

    if (failed.isEmpty() && notBegun.isEmpty()) {
        m_dialogs.notice(m_window,
                         total == 1
                             ? QStringLiteral("A imagem foi enviada ao arquivo DICOM.")
                             : QStringLiteral("As %1 imagens foram enviadas ao arquivo DICOM.").arg(total));
        emit sendingFinished();
        return;
    }
    // For example, 3 of 5 accepted reads "Foram enviadas ao arquivo DICOM 3 de 5 imagens."
    QString text = QStringLiteral("Foram enviadas ao arquivo DICOM %1 de %2 imagens.").arg(sent).arg(total);
    if (!failed.isEmpty()) {
        text += QStringLiteral("\r\rNão foram enviadas:\r") + failed.join(QLatin1Char('\r'));
        // Automatic mode takes them up again once the archive answers.
        if (automatic()) {
            bool queued = true;
            for (const QueuedImage& image : toQueue)
                queued = m_queue.add(image) && queued;
            if (queued)
                text += QStringLiteral("\r\rElas ficam na fila do envio automático, que tentará de novo.");
            // This returns at once if a queue sending is already running; that sending's own
            // finish will pick the new entries up.
            processQueue();
        }
    }
    if (!notBegun.isEmpty())
        text += QStringLiteral("\r\rO envio foi interrompido antes de:\r") + notBegun.join(QLatin1Char('\r'));
    m_dialogs.message(m_window, QMessageBox::Warning, QStringLiteral("Atenção"), text);
    emit sendingFinished();
}

void DicomArchive::imageFiled(const QString& storedName) {
    // Filed images enter the queue only in automatic mode. add ignores an image already waiting.
    if (!automatic())
        return;
    m_queue.add({m_session.examNumber(), storedName});
    processQueue();
}

void DicomArchive::processQueue() {
    // One queue sending at a time: finishQueueSending calls this again when it ends.
    if (m_queueJob || !configured())
        return;
    m_retry->stop();
    const std::vector<QueuedImage> waiting = m_queue.entries();
    emit waitingChanged(int(waiting.size()));
    if (waiting.empty()) {
        // An empty queue clears the failure count and the problem shown, so the next failure
        // starts from the shortest pause.
        m_failures = 0;
        m_queueProblem.clear();
        return;
    }
    data::TdmVelmoImage* dm = m_session.existingModule();
    // With no database module there is no retry. The headerChanged connection brings the next
    // pass.
    if (!dm)
        return;

    // What the archive receives is read now, from the database: the legend typed since the filing goes
    // along. An image removed from its exam meanwhile is no longer sent.
    std::vector<ArchiveImage> images;
    std::vector<QueuedImage> entries, gone;
    try {
        const QString root = m_session.settings().caminhoImagens();
        // Grouping by exam lets a single multiUseQuery per exam fetch both the header and the
        // image listings.
        QMap<QString, std::vector<QueuedImage>> byExam;
        for (const QueuedImage& image : waiting)
            byExam[image.examNumber].push_back(image);
        for (auto it = byExam.cbegin(); it != byExam.cend(); ++it) {
            std::vector<data::Statement> reads{data::sql::ConsultaCabecalhoExame(it.key())};
            for (const data::Statement& listing : data::sql::imageListing(it.key()))
                reads.push_back(listing);
            const std::vector<data::ResultSet> results = dm->multiUseQuery(reads);
            // The patient is read from column 1 of the header's first row; it is empty when the
            // exam has no header.
            const QString patient = results[0].empty() ? QString() : results[0].rows.front().at(1).toString();
            const char* stageLetters[] = {"A", "I", "C", "R"};
            for (const QueuedImage& entry : it.value()) {
                std::optional<ArchiveImage> found;
                for (size_t s = 1; s < results.size() && !found; ++s)
                    for (const QVariantList& row : results[s].rows)
                        if (row.at(4).toString() == entry.storedName) {
                            found = ArchiveImage{diskPath(root + entry.storedName),
                                                 entry.storedName,
                                                 entry.examNumber,
                                                 patient,
                                                 QString::fromLatin1(stageLetters[s - 1]),
                                                 row.at(2).toString(),
                                                 data::sql::listedLegend(row)};
                            break;
                        }
                if (found) {
                    images.push_back(*found);
                    entries.push_back(entry);
                } else {
                    gone.push_back(entry);
                }
            }
        }
    } catch (const Error& e) {
        // A database failure removes nothing from the queue. It counts as a failure and waits out
        // the backoff.
        m_queueProblem = e.message();
        ++m_failures;
        retryLater();
        return;
    }
    if (!gone.empty()) {
        m_queue.remove(gone);
        emit waitingChanged(m_queue.size());
    }
    // When every entry was gone, nothing is sent and no retry is set.
    if (images.empty())
        return;
    try {
        m_queueJob = makeJob(std::move(images));
    } catch (const Error& e) {
        m_queueProblem = e.message();
        ++m_failures;
        retryLater();
        return;
    }
    // entries was filled in step with images, so index i of imageDone names m_queueSending[i].
    m_queueSending = std::move(entries);
    ArchiveJob* job = m_queueJob.get();
    connect(job, &ArchiveJob::imageDone, this,
            [this, job](int index, bool sent, const QDateTime& when, const QString& message) {
                record(job->images()[size_t(index)], {sent, when, message});
                if (sent) {
                    // Entries leave the file one at a time as they are accepted, so a stop or an
                    // exit leaves only the unsent ones waiting.
                    m_queue.remove({m_queueSending[size_t(index)]});
                    emit waitingChanged(m_queue.size());
                }
            });
    connect(job, &ArchiveJob::finished, this, &DicomArchive::finishQueueSending);
    job->start();
}

void DicomArchive::finishQueueSending() {
    std::unique_ptr<ArchiveJob> job = std::move(m_queueJob);
    QString problem;
    for (size_t i = 0; i < job->images().size(); ++i) {
        const auto& outcome = job->outcomes()[i];
        // Only the first failure's message is kept as the problem. Images never begun are not
        // counted as failures.
        if (outcome && !outcome->sent && problem.isEmpty())
            problem = QStringLiteral("%1: %2").arg(fileNameOf(job->images()[i].storedName), outcome->message);
    }
    job.release()->deleteLater();
    m_queueSending.clear();
    m_queueProblem = problem;
    // Failed entries are still in the file, so the retry sends them again along with anything
    // filed since.
    if (!problem.isEmpty()) {
        ++m_failures;
        emit waitingChanged(m_queue.size());
        retryLater();
        return;
    }
    m_failures = 0;
    // Images filed while this sending went on are waiting now.
    processQueue();
}

void DicomArchive::retryLater() {
    // The pause comes from m_backoff applied to the current failure count.
    m_retry->start(m_backoff(m_failures));
}

} // namespace sorvan::catalogue
