#include "capture/handoff/cameraprogrammethod.h"

#include "platform/app/installation.h"
#include "platform/dialogs/dialogs.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QVBoxLayout>

namespace sorvan::capture {

namespace {

// The window shown while the camera program runs: it keeps the main window painted and, being modal
// and without a way to close it, keeps every input away from it until the camera program has ended.
class CameraProgramWait final : public QDialog {
public:
    explicit CameraProgramWait(QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setObjectName(QStringLiteral("fmEsperaCamera"));
        setWindowTitle(QStringLiteral("SorvanCamera"));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        auto* text = new QLabel(QStringLiteral("Aguardando o término da aplicação SorvanCamera..."), this);
        text->setObjectName(QStringLiteral("lbEsperaCamera"));
        layout->addWidget(text);
        auto* progressBar = new QProgressBar(this);
        progressBar->setObjectName(QStringLiteral("pbEsperaCamera"));
        progressBar->setRange(0, 0); // busy, no end known
        progressBar->setAccessibleName(text->text());
        layout->addWidget(progressBar);
    }
    void finish() { QDialog::accept(); }
    // Escape and the window's close do nothing: the camera program decides when the wait ends.
    void reject() override {}
    void accept() override {}
};

} // namespace

CameraProgramMethod::CameraProgramMethod(CaptureHost& host, Dialogs& dialogs, const QString& programFolder,
                                         QObject* parent)
    : QObject(parent), m_host(host), m_dialogs(dialogs), m_programFolder(programFolder) {}

QStringList CameraProgramMethod::arguments(const QString& examNumber, bool usesVelmo) {
    return {examNumber, usesVelmo ? QStringLiteral("VELMO") : QStringLiteral("TAVO"),
            QStringLiteral("SORVAN")};
}

QString CameraProgramMethod::programPath() const {
    return companionProgram(m_programFolder, QStringLiteral("SorvanCamera"));
}

bool CameraProgramMethod::activate() {
    const QString examNumber = m_host.examNumber();
    if (examNumber.isEmpty()) {
        m_dialogs.notice(m_host.ownerWindow(), noExamText());
        return false;
    }
    const QString program = programPath();
    if (program.isEmpty()) {
        m_dialogs.notice(m_host.ownerWindow(), noProgramText());
        return false;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments(examNumber, m_host.usesVelmo()));
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    CameraProgramWait waitDialog(m_host.ownerWindow());
    connect(&process, &QProcess::finished, &waitDialog, &CameraProgramWait::finish);
    connect(&process, &QProcess::errorOccurred, &waitDialog, [&process, &waitDialog](QProcess::ProcessError) {
        if (process.state() == QProcess::NotRunning)
            waitDialog.finish();
    });
    if (m_beforeStart)
        m_beforeStart();
    process.start();
    // start() processes no events: the end of the program can only be seen in the wait below.
    m_host.captureWaitBegins(&waitDialog);
    if (process.state() != QProcess::NotRunning) {
        emit programStarted(process.processId());
        if (process.state() != QProcess::NotRunning)
            waitDialog.exec();
    }

    const bool didNotStart = process.error() == QProcess::FailedToStart;
    const bool crashed = !didNotStart && process.exitStatus() == QProcess::CrashExit;
    // Whatever the camera program did, the strip shows what the exam holds now.
    m_host.AtualizarCatalogo();
    m_host.showEditing();
    if (didNotStart)
        m_dialogs.error(m_host.ownerWindow(),
                        notStartedText() + QStringLiteral("\rMensagem: ") + process.errorString());
    else if (crashed)
        m_dialogs.error(m_host.ownerWindow(), endedUnexpectedlyText());
    m_host.captureWaitEnds();
    return true;
}

} // namespace sorvan::capture
