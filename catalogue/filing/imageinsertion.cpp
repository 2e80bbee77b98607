#include "catalogue/filing/imageinsertion.h"

#include "catalogue/filing/messages.h"
#include "catalogue/session/examsession.h"
#include "platform/error.h"
#include "platform/jpeg/jpeg.h"

#include <QImageReader>

namespace sorvan::catalogue {

JpegSettings configuracaoJpegArquivamento() {
    return JpegSettings::fromFactors(10, 10, 2, false, false);
}

QByteArray converterParaJpeg(const QString& origem) {
    QImageReader leitor(origem);
    leitor.setDecideFormatFromContent(true);
    // The picture is decoded into the same memory filing after filing when the size and format
    // agree (camera frames, a series from one microscope): touching fresh memory for a
    // 12-megapixel picture costs about as much as encoding it.
    static thread_local QImage imagem;
    if (!leitor.read(&imagem)) {
        imagem = QImage();
        throw Error(QStringLiteral("%1: %2").arg(origem, leitor.errorString()));
    }
    return encodeJpeg(imagem, configuracaoJpegArquivamento());
}

ImageInsertion::ImageInsertion(ExamSession& session, bool bogUsaVelmo, QWidget* parent, Hoje hoje)
    : QObject(parent), m_session(session), m_bogUsaVelmo(bogUsaVelmo), m_parent(parent),
      m_hoje(std::move(hoje)) {}

bool ImageInsertion::InserirImagemEmExame(const QString& origem) {
    ImageFiling arquivamento(m_session.module(), m_session.settings(), m_session.dialogs(), m_hoje);
    const auto r = arquivamento.fileIntoExam(
        m_bogUsaVelmo,
        [&](QString* erro) -> std::optional<QByteArray> {
            try {
                return converterParaJpeg(origem);
            } catch (const Error& e) {
                *erro = e.message();
                return std::nullopt;
            }
        },
        m_parent);
    tellFilingResult(m_session.dialogs(), r, FilingFront::Workstation, {}, m_parent);
    if (r.outcome != FilingResult::Outcome::Filed)
        return false;
    emit imagemInserida(r.storedName);
    return true;
}

} // namespace sorvan::catalogue
