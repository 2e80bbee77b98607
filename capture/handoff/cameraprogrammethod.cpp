#include "capture/handoff/cameraprogrammethod.h"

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
class EsperaProgramaCamera final : public QDialog {
public:
    explicit EsperaProgramaCamera(QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setObjectName(QStringLiteral("fmEsperaCamera"));
        setWindowTitle(QStringLiteral("SorvanCamera"));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        auto* texto = new QLabel(QStringLiteral("Aguardando o término da aplicação SorvanCamera..."), this);
        texto->setObjectName(QStringLiteral("lbEsperaCamera"));
        layout->addWidget(texto);
        auto* progressBar = new QProgressBar(this);
        progressBar->setObjectName(QStringLiteral("pbEsperaCamera"));
        progressBar->setRange(0, 0); // busy, no end known
        progressBar->setAccessibleName(texto->text());
        layout->addWidget(progressBar);
    }
    void terminar() { QDialog::accept(); }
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
    return QDir(m_programFolder).filePath(QStringLiteral("SorvanCamera"));
}

bool CameraProgramMethod::activate() {
    const QString examNumber = m_host.examNumber();
    if (examNumber.isEmpty()) {
        m_dialogs.notice(m_host.ownerWindow(), noExamText());
        return false;
    }
    const QString programa = programPath();
    if (!QFileInfo(programa).isFile()) {
        m_dialogs.notice(m_host.ownerWindow(), noProgramText());
        return false;
    }

    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments(arguments(examNumber, m_host.usesVelmo()));
    processo.setWorkingDirectory(QFileInfo(programa).absolutePath());
    processo.setProcessChannelMode(QProcess::ForwardedChannels);
    processo.setInputChannelMode(QProcess::ForwardedInputChannel);
    EsperaProgramaCamera espera(m_host.ownerWindow());
    connect(&processo, &QProcess::finished, &espera, &EsperaProgramaCamera::terminar);
    connect(&processo, &QProcess::errorOccurred, &espera, [&processo, &espera](QProcess::ProcessError) {
        if (processo.state() == QProcess::NotRunning)
            espera.terminar();
    });
    processo.start();
    // start() processes no events: the end of the program can only be seen in the wait below.
    if (processo.state() != QProcess::NotRunning) {
        emit programStarted(processo.processId());
        if (processo.state() != QProcess::NotRunning)
            espera.exec();
    }

    const bool naoIniciou = processo.error() == QProcess::FailedToStart;
    const bool falhou = !naoIniciou && processo.exitStatus() == QProcess::CrashExit;
    // Whatever the camera program did, the strip shows what the exam holds now.
    m_host.AtualizarCatalogo();
    m_host.showEditing();
    if (naoIniciou)
        m_dialogs.error(m_host.ownerWindow(),
                        notStartedText() + QStringLiteral("\rMensagem: ") + processo.errorString());
    else if (falhou)
        m_dialogs.error(m_host.ownerWindow(), endedUnexpectedlyText());
    return true;
}

} // namespace sorvan::capture
