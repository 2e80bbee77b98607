#include "catalogue/model/examcatalogue.h"

#include "catalogue/filing/names.h"
#include "catalogue/session/examsession.h"
#include "data/db/charset.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/stages.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace sorvan::catalogue {

namespace {
// A value as the listing read it: NULL stays NULL (a reception row the database left without piece).
QVariant valorLido(const QString& texto) {
    return texto.isNull() ? QVariant() : QVariant(texto);
}
} // namespace

QString nomeEtapa(const QString& etapa) {
    return data::stageForLetter(etapa).name;
}

bool perguntarAbrirAnotacao(Dialogs& dialogs, const QString& caminho) {
    if (!QFileInfo::exists(annotationFileOf(caminho)))
        return false;
    return dialogs.ask(nullptr, QStringLiteral("Pergunta"),
                       QStringLiteral("Há anotação para essa imagem. Deseja abri-la?"));
}

ExamCatalogue::ExamCatalogue(ExamSession& session, QObject* parent)
    : QObject(parent), m_session(session), m_dialogs(session.dialogs()) {}

const ItemCatalogo* ExamCatalogue::itemSelecionado() const {
    if (m_selecionada < 0 || m_selecionada >= int(m_itens.size()))
        return nullptr;
    return &m_itens[size_t(m_selecionada)];
}

void ExamCatalogue::CarregarImagensExame(const QString& exame) {
    m_itens.clear();
    m_itens = carregar(exame);
}

std::vector<ItemCatalogo> ExamCatalogue::carregar(const QString& exame) {
    std::vector<ItemCatalogo> itens;
    data::TdmVelmoImage& dm = m_session.module();
    const QString raiz = m_session.settings().caminhoImagens();
    const auto listagens = dm.multiUseQuery(data::sql::imageListing(exame));
    const char* etapas[] = {"A", "I", "C", "R"};
    const QDate hoje = m_hoje ? m_hoje() : QDate::currentDate();
    for (size_t e = 0; e < listagens.size(); ++e) {
        const QString etapa = QString::fromLatin1(etapas[e]);
        for (const QVariantList& row : listagens[e].rows) {
            ItemCatalogo item;
            item.etapa = etapa;
            item.peca = row.at(1).toString();
            item.ordem = row.at(2).toString();
            item.legenda = row.at(3).toString();
            QString imagem = row.at(4).toString();
            if (imagem.isEmpty())
                imagem = storedNameThisMonth(raiz, dm.numExame(), etapa, item.peca.toInt(),
                                             item.ordem.toInt(), hoje);
            item.nomeArmazenado = imagem;
            item.caminho = raiz + imagem;
            itens.push_back(item);
        }
    }
    return itens;
}

void ExamCatalogue::AtualizarCatalogo() {
    const std::optional<ItemCatalogo> anterior =
        itemSelecionado() ? std::optional<ItemCatalogo>(*itemSelecionado()) : std::nullopt;
    // A failed listing throws before anything changed: the strip, the selection and the typed legend
    // stay, and the next rebuild reads afresh. The error goes on to the default report.
    m_itens = carregar(m_session.module().numExame());
    int novo = -1;
    if (anterior) {
        for (size_t i = 0; i < m_itens.size(); ++i)
            if (m_itens[i].mesmaImagem(*anterior))
                novo = int(i);
    }
    // The same image keeps its selection quietly (the memo keeps what the user typed); an image that
    // is gone takes the selection with it.
    m_selecionada = novo;
    emit recarregado();
    if (anterior && novo < 0)
        emit selecaoAlterada(-1);
}

void ExamCatalogue::limpar() {
    m_itens.clear();
    definirSelecao(-1);
    emit recarregado();
}

void ExamCatalogue::definirSelecao(int indice) {
    if (indice == m_selecionada)
        return;
    m_selecionada = indice;
    emit selecaoAlterada(indice);
}

void ExamCatalogue::limparSelecao() {
    definirSelecao(-1);
}

void ExamCatalogue::selecionar(int indice) {
    if (indice < 0 || indice >= int(m_itens.size()))
        return;
    m_selecionada = -1;
    definirSelecao(indice);
    const QString caminho = diskPath(m_itens[size_t(indice)].caminho);
    if (!QFileInfo::exists(caminho)) {
        // The view shows no picture rather than the previous image's under this one's name.
        if (m_editor)
            m_editor->LimparEditor();
        m_dialogs.message(m_janela, QMessageBox::Warning, QStringLiteral("Atenção"),
                          QStringLiteral("O arquivo desta imagem não foi encontrado na pasta de imagens:\r%1")
                              .arg(caminho));
        return;
    }
    if (m_editor)
        m_editor->AbrirImagemNoEditor(caminho);
}

QString legendaParaGravar(const QString& digitada, const QString& gravada) {
    QString texto = digitada;
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const bool crlf = gravada.contains(QStringLiteral("\r\n"));
    if (texto == QString(gravada).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
        return gravada;
    if (crlf)
        texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return texto;
}

void ExamCatalogue::SalvarLegenda(const QString& legenda) {
    // Without a selected image (no exam open, or none chosen) there is nothing to store, and the
    // database is not even reached.
    const ItemCatalogo* item = itemSelecionado();
    if (!item)
        return;
    data::TdmVelmoImage& dm = m_session.module();
    if (!dm.quDadosGerais())
        return;
    const ItemCatalogo alvo = *item;
    if (const auto fora = data::characterOutsideDatabase(legenda)) {
        const char32_t codigo = fora->toUcs4().value(0);
        m_dialogs.message(
            m_janela, QMessageBox::Warning, QStringLiteral("Atenção"),
            QStringLiteral("A legenda não foi gravada: o caractere \"%1\" (U+%2) não pode ser "
                           "guardado no banco de dados do laboratório. Retire-o e salve de novo.")
                .arg(*fora, QStringLiteral("%1").arg(uint(codigo), 4, 16, QLatin1Char('0')).toUpper()));
        return;
    }
    // The legend is a statement value: quotes and line breaks are stored as typed, the line breaks
    // in the form the stored legend uses.
    const bool gravou =
        dm.ExecutaSQL(data::sql::updateLegend(alvo.etapa, legendaParaGravar(legenda, alvo.legenda),
                                              dm.numExame(), valorLido(alvo.peca), alvo.ordem));
    if (!gravou) {
        // ExecutaSQL has told the user. The catalogue is read again all the same; if that fails too
        // (the database out of reach) everything stays as it was, the typed legend included, and one
        // message is enough.
        try {
            AtualizarCatalogo();
        } catch (const Error&) {
        }
        return;
    }
    AtualizarCatalogo();
    // Another workstation may have removed the image meanwhile: the update then touched no row, and
    // the user must not believe the legend was kept.
    const bool existe = std::any_of(m_itens.begin(), m_itens.end(),
                                    [&](const ItemCatalogo& i) { return i.mesmaImagem(alvo); });
    if (!existe)
        m_dialogs.message(m_janela, QMessageBox::Warning, QStringLiteral("Atenção"),
                          QStringLiteral("A imagem %1 não está mais no exame; a legenda não foi gravada.")
                              .arg(fileNameOf(alvo.caminho)));
}

bool ExamCatalogue::arquivoLivre(const ItemCatalogo& item) {
    // Two rows can register one stored name: exams whose numbers differ only in a character a file
    // name cannot hold ("2024/0042", "2024.0042"), or rows left by replacing in earlier versions.
    // The file then stays for the row that still uses it.
    const QString nome = fileNameOf(item.caminho);
    try {
        if (m_session.module()
                .multiUseQuery(data::sql::nameRegistered(item.nomeArmazenado))
                .value(0, QStringLiteral("QTD"))
                .toInt() == 0)
            return true;
        m_dialogs.message(
            m_janela, QMessageBox::Information, QStringLiteral("Atenção"),
            QStringLiteral("A imagem foi excluída do exame, mas o arquivo %1 foi mantido na pasta "
                           "de imagens porque outra imagem também o usa.")
                .arg(nome));
    } catch (const Error& e) {
        m_dialogs.message(
            m_janela, QMessageBox::Warning, QStringLiteral("Atenção"),
            QStringLiteral("A imagem foi excluída do exame, mas o arquivo %1 foi mantido: não foi "
                           "possível verificar se outra imagem o usa.\rMensagem: %2")
                .arg(nome, e.message()));
    }
    return false;
}

void ExamCatalogue::ExcluirImagem(int indice) {
    if (indice < 0 || indice >= int(m_itens.size()))
        return;
    data::TdmVelmoImage& dm = m_session.module();
    const ItemCatalogo item = m_itens[size_t(indice)];
    if (!dm.quDadosGerais())
        return;
    if (!m_dialogs.ask(m_janela, QStringLiteral("Pergunta"),
                       QStringLiteral("Deseja excluir a imagem %1 do exame?").arg(fileNameOf(item.caminho))))
        return;
    if (dm.ExecutaSQL(data::sql::removeImage(item.etapa, dm.numExame(), valorLido(item.peca), item.ordem)) &&
        arquivoLivre(item)) {
        // The annotation file goes with its image, so a later image of the same name is not offered
        // stale annotations.
        const QString imagem = diskPath(item.caminho);
        const QString anotacao = annotationFileOf(imagem);
        bool removido = QFile::remove(imagem);
        if (QFileInfo::exists(anotacao))
            removido = QFile::remove(anotacao) && removido;
        if (!removido)
            m_dialogs.message(nullptr, QMessageBox::Warning, QStringLiteral("Atenção"),
                              QStringLiteral("Não foi possível excluir o arquivo da pasta de imagens."));
    }
    AtualizarCatalogo();
}

} // namespace sorvan::catalogue
