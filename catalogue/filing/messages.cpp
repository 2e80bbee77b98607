#include "catalogue/filing/messages.h"

#include "catalogue/filing/nomes.h"
#include "platform/dialogs/dialogs.h"

namespace sorvan::catalogue {

QString textoSemExame() {
    return QStringLiteral("Não há exame aberto. Abra um exame antes de inserir imagens.");
}

QString textoNaoInserida(const QString& motivo) {
    return QStringLiteral("Não foi possível fazer inserir a imagem selecionada.\r") + motivo;
}

QString textoSalvo(const QString& fileName) {
    return QStringLiteral("Imagem ") + fileName + QStringLiteral(" salvo com sucesso.");
}

QString textoNaoSalvo() {
    return QStringLiteral("Não foi possível salvar a imagem no Velmo.");
}

namespace {

void tellWorkstation(Dialogs& dialogs, const FilingResult& r, QWidget* parent) {
    using Estado = FilingResult::Estado;
    switch (r.estado) {
    case Estado::FalhaGravacao:
        dialogs.message(nullptr, QMessageBox::Critical, QStringLiteral("Erro"), textoNaoInserida(r.erro));
        return;
    case Estado::SemExame:
        dialogs.message(parent, QMessageBox::Warning, QStringLiteral("Atenção"), textoSemExame());
        return;
    case Estado::Arquivado:     // the strip shows it
    case Estado::Desistiu:      // the user's own choice
    case Estado::FalhaRegistro: // ExecutaSQL told the database's message
        return;
    }
}

void tellCameraProgram(Dialogs& dialogs, const FilingResult& r, const QString& exam) {
    using Estado = FilingResult::Estado;
    switch (r.estado) {
    case Estado::Arquivado:
        dialogs.notice(nullptr, textoSalvo(nomeDoArquivo(r.nomeArmazenado)));
        return;
    case Estado::SemExame:
        dialogs.error(nullptr,
                      QStringLiteral("O exame %1 não foi encontrado. A imagem não foi salva.").arg(exam));
        return;
    case Estado::Desistiu:
        dialogs.message(nullptr, QMessageBox::Warning, QStringLiteral("Atenção"),
                        QStringLiteral("Nenhuma etapa foi escolhida: a imagem não foi salva no Velmo."));
        return;
    case Estado::FalhaGravacao:
    case Estado::FalhaRegistro:
        dialogs.error(nullptr, textoNaoSalvo());
        return;
    }
}

} // namespace

void tellFilingResult(Dialogs& dialogs, const FilingResult& result, FilingFront front, const QString& exam,
                      QWidget* parent) {
    if (front == FilingFront::Workstation)
        tellWorkstation(dialogs, result, parent);
    else
        tellCameraProgram(dialogs, result, exam);
}

bool confirmReplace(Dialogs& dialogs, QWidget* parent) {
    return dialogs.ask(parent, QStringLiteral("Substituir"),
                       QStringLiteral("Arquivo já existe. Deseja substituir?"));
}

} // namespace sorvan::catalogue
