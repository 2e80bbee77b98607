/*
 * Reads a picture by its content, encodes it with the filing JPEG settings and files it into the
 * open exam of the module that m_modulo provides. InserirImagemEmExame checks for an open exam,
 * asks ArquivamentoImagem for the stage, converts the picture, then stores it. Each failing step
 * shows its own message and returns false. The decoded picture lives in one thread-local QImage
 * that calls on the same thread reuse.
 */
#include "catalogue/filing/insercaoimagem.h"

#include "data/db/dmvelmoimage.h"
#include "platform/dialogs/dialogs.h"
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
        // On a failed read the reused image is emptied, so the next call starts from an empty
        // image rather than a partly decoded one.
        imagem = QImage();
        throw Error(QStringLiteral("%1: %2").arg(origem, leitor.errorString()));
    }
    return encodeJpeg(imagem, configuracaoJpegArquivamento());
}

QString textoSemExame() {
    return QStringLiteral("Não há exame aberto. Abra um exame antes de inserir imagens.");
}

InsercaoImagem::InsercaoImagem(ProvedorModulo modulo, data::VelmoSettings settings, Dialogs& dialogs,
                               bool bogUsaVelmo, QWidget* parent, Hoje hoje)
    : QObject(parent), m_modulo(std::move(modulo)), m_settings(std::move(settings)), m_dialogs(dialogs),
      m_bogUsaVelmo(bogUsaVelmo), m_parent(parent), m_hoje(std::move(hoje)) {}

bool InsercaoImagem::InserirImagemEmExame(const QString& origem) {
    data::TdmVelmoImage& dm = m_modulo();
    if (!dm.quDadosGerais()) {
        m_dialogs.message(m_parent, QMessageBox::Warning, QStringLiteral("Atenção"), textoSemExame());
        return false;
    }
    ArquivamentoImagem arquivamento(dm, m_settings, m_dialogs, m_hoje);
    // The stage is chosen before the picture is converted, so a user who declines never waits for
    // decoding. An empty choice ends here with no message.
    const auto escolha = arquivamento.escolherEtapa(m_bogUsaVelmo, m_parent);
    if (!escolha)
        return false;

    const QString textoErro = QStringLiteral("Não foi possível fazer inserir a imagem selecionada.\r");
    QByteArray jpeg;
    try {
        jpeg = converterParaJpeg(origem);
    } catch (const Error& e) {
        // Read, decode and encode errors share the fixed sentence, with the reason appended after
        // it.
        m_dialogs.message(nullptr, QMessageBox::Critical, QStringLiteral("Erro"), textoErro + e.message());
        return false;
    }

    const auto r = arquivamento.arquivar(*escolha, jpeg, nullptr);
    using Estado = ArquivamentoImagem::Resultado::Estado;
    switch (r.estado) {
    case Estado::Arquivado:
        emit imagemInserida(r.nomeArmazenado);
        return true;
    case Estado::FalhaGravacao:
        m_dialogs.message(nullptr, QMessageBox::Critical, QStringLiteral("Erro"), textoErro + r.erro);
        return false;
    case Estado::SemExame:
        m_dialogs.message(m_parent, QMessageBox::Warning, QStringLiteral("Atenção"), textoSemExame());
        return false;
    // Declining and a failed registration end without a message from this method.
    case Estado::Desistiu:
    case Estado::FalhaRegistro:
        return false;
    }
    // Reached only for a state the switch does not list; it still reports the image as not filed.
    return false;
}

} // namespace sorvan::catalogue
