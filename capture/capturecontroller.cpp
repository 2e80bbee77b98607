#include "capture/capturecontroller.h"

#include "capture/sequentialcapture.h"
#include "catalogue/filing/messages.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sorvan::capture {

namespace {

// The busy cursor for the length of one handler.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

QStringList methodTexts(int count) {
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts.append(QStringLiteral("Método %1").arg(i));
    return texts;
}

CaptureController::CaptureController(CaptureHost& host, catalogue::FileIntoExam fileIntoExam,
                                     Dialogs& dialogs, data::VelmoSettings settings,
                                     catalogue::HandBackFolder handBack, SequentialCapture& sequential,
                                     QObject* parent)
    : QObject(parent), m_host(host), m_fileIntoExam(std::move(fileIntoExam)), m_dialogs(dialogs),
      m_settings(std::move(settings)), m_handBack(std::move(handBack)), m_sequential(sequential) {}

void CaptureController::setMethod(int index, CaptureMethod* method) {
    if (index >= 0 && index < kMethodCount)
        m_methods[size_t(index)] = method;
}

CaptureMethod* CaptureController::method(int index) const {
    return index >= 0 && index < kMethodCount ? m_methods[size_t(index)] : nullptr;
}

void CaptureController::buVelmoCapturaClick() {
    activate(m_host.examMethod(), true);
}

void CaptureController::JvXPButton7Click(int fileIndex) {
    // The file browser offers methods 1 to 3 only.
    activate(fileIndex >= 0 && fileIndex <= kCaptureWindowMethod ? fileIndex : -1, false);
}

void CaptureController::activate(int index, bool forExam) {
    const BusyCursor busy;
    m_host.setIndiceImagemSelecionada(-1);
    if (forExam && !m_host.examOpen())
        return;
    if (CaptureMethod* method = this->method(index)) {
        if (!method->activate())
            return; // refused and said why; not remembered
        m_active = index;
    } else {
        m_dialogs.notice(m_host.ownerWindow(), chooseMethodText());
    }
    // Always the exam page's choice, also when the file browser's list activated the method.
    m_settings.setMetodo(m_host.examMethod());
    if (const QString lost = m_settings.takeLostChoiceMessage(); !lost.isEmpty())
        m_dialogs.notice(m_host.ownerWindow(), lost);
}

CaptureMethod* CaptureController::methodOfPage() const {
    QWidget* page = m_host.currentPage();
    if (CaptureMethod* active = method(m_active); active && active->page() == page)
        return active;
    for (CaptureMethod* m : m_methods)
        if (m && m->page() && m->page() == page)
            return m;
    return nullptr;
}

QString CaptureController::statusCaption() const {
    return m_host.examContext() ? QStringLiteral("Capturar para exame")
                                : QStringLiteral("Capturar para pasta");
}

void CaptureController::buCapturaCapturarClick() {
    // The filing dialogs run their own event loops: a second press meanwhile must not start a
    // second capture into the same hand-back file.
    if (m_capturing)
        return;
    CaptureMethod* method = methodOfPage();
    if (!method)
        return;
    m_capturing = true;
    emit capturingChanged(true);
    try {
        if (m_host.examContext())
            captureForExam(*method);
        else
            captureToFolder(*method);
    } catch (...) {
        m_capturing = false;
        emit capturingChanged(false);
        throw;
    }
    m_capturing = false;
    emit capturingChanged(false);
}

bool CaptureController::takeHandBack(catalogue::HandBackLock& lock) {
    if (!lock.acquire()) {
        m_dialogs.notice(m_host.ownerWindow(), lock.busy()
                                                   ? lock.message()
                                                   : notCapturedText() + QLatin1Char('\r') + lock.message());
        return false;
    }
    m_handBack.deleteGrabs();
    return true;
}

void CaptureController::captureForExam(CaptureMethod& method) {
    // Held until the picture is filed: another capture, here or in a camera program, must neither
    // replace the hand-back files meanwhile nor file them as its own.
    catalogue::HandBackLock lock(m_handBack);
    if (!takeHandBack(lock))
        return;
    m_handBack.createCapturedFolder();
    bool captured = false;
    QString reason;
    try {
        captured = method.captureForExam(m_handBack) && QFile::exists(m_handBack.capturedJpeg());
    } catch (const Error& e) {
        reason = e.message(); // a lost device, a name the system refuses: said after the message
    }
    bool filed = false;
    if (!captured)
        m_dialogs.notice(m_host.ownerWindow(), reason.isEmpty()
                                                   ? notCapturedText()
                                                   : notCapturedText() + QLatin1Char('\r') + reason);
    else
        filed = m_fileIntoExam(m_handBack.capturedJpeg(), method.capturedPixelsPerMm());
    lock.release();
    if (filed)
        emit pictureKept();
    buVelmoCapturaClick();
    // Only a picture that went into the exam counts: after a failed or refused capture the specimen
    // is shot again, and it belongs to this exam, not the next.
    if (filed && m_sequential.active())
        m_sequential.proposeAfterCapture();
}

void CaptureController::captureToFolder(CaptureMethod& method) {
    const QString folder = m_folder ? m_folder->currentFolder() : QString();
    const QString initialPath =
        QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(QStringLiteral("captura.jpg"));
    QString chosen =
        m_dialogs.savePicture(m_host.ownerWindow(), QStringLiteral("Salvar imagem capturada"), initialPath,
                              QStringLiteral("Imagens JPEG (*.jpg);;Todas as imagens (*.jpg *.jpeg "
                                             "*.png *.bmp *.tif)"));
    if (!chosen.isEmpty()) {
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".jpg"); // the dialog's default extension
        // Held from the grab until it is copied to the chosen file (not while the user chooses it).
        catalogue::HandBackLock lock(m_handBack);
        if (takeHandBack(lock)) {
            try {
                if (!method.captureToFile(m_handBack, chosen))
                    m_dialogs.notice(m_host.ownerWindow(), notCapturedText());
                else
                    emit pictureKept();
            } catch (const Error& e) {
                m_dialogs.error(m_host.ownerWindow(), catalogue::notInsertedText(e.message()));
            }
        }
    }
    if (m_folder)
        m_folder->refresh();
}

} // namespace sorvan::capture
