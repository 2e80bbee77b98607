#include "camera/velmofiling.h"

#include "camera/handback.h"
#include "data/db/dmvelmoimage.h"

#include <QFile>

namespace sorvan::camera {

VelmoExamFiling::VelmoExamFiling(data::VelmoSettings settings, Dialogs& dialogs, catalogue::Hoje hoje)
    : m_settings(std::move(settings)), m_dialogs(dialogs), m_hoje(std::move(hoje)) {}

VelmoExamFiling::~VelmoExamFiling() = default;

FilingResult VelmoExamFiling::fileCapture(const QString& examNumber, const QString& capturedJpeg,
                                          bool chooseStage) {
    // Database errors travel up before anything is copied: the window reports them and stays open.
    if (!m_dm)
        m_dm = std::make_unique<data::TdmVelmoImage>(m_settings, m_dialogs);
    m_dm->conectar();
    m_dm->abrirCabecalho(examNumber);
    if (!m_dm->quDadosGerais())
        return {FilingOutcome::ExamNotFound, {}};

    catalogue::ArquivamentoImagem filing(*m_dm, m_settings, m_dialogs, m_hoje);
    const auto choice = filing.escolherEtapa(chooseStage);
    if (!choice)
        return {FilingOutcome::Declined, {}};

    // The capture goes into the tree unchanged: it is already the JPEG the camera program made.
    QFile capture(fileSystemPath(capturedJpeg));
    if (!capture.open(QIODevice::ReadOnly))
        return {FilingOutcome::CopyFailed, {}};
    const QByteArray jpeg = capture.readAll();

    using Estado = catalogue::ArquivamentoImagem::Resultado::Estado;
    const auto result = filing.arquivar(*choice, jpeg);
    switch (result.estado) {
    case Estado::Arquivado:
        return {FilingOutcome::Filed, filing.DiretorioImagens() + result.nomeArmazenado};
    case Estado::Desistiu:
        return {FilingOutcome::Declined, {}};
    case Estado::FalhaGravacao:
        return {FilingOutcome::CopyFailed, {}};
    case Estado::FalhaRegistro:
        return {FilingOutcome::NotRegistered, {}};
    case Estado::SemExame:
        return {FilingOutcome::ExamNotFound, {}};
    }
    return {FilingOutcome::CopyFailed, {}};
}

} // namespace sorvan::camera
