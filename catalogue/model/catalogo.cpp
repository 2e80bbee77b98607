#include "catalogue/model/catalogo.h"

#include "catalogue/filing/nomes.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/stages.h"
#include "platform/dialogs/dialogs.h"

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
    if (!QFileInfo::exists(arquivoAnotacao(caminho)))
        return false;
    return dialogs.ask(nullptr, QStringLiteral("Pergunta"),
                       QStringLiteral("Há anotação para essa imagem. Deseja abri-la?"));
}

CatalogoExame::CatalogoExame(ProvedorModulo modulo, data::VelmoSettings settings, Dialogs& dialogs,
                             QObject* parent)
    : QObject(parent), m_modulo(std::move(modulo)), m_settings(std::move(settings)), m_dialogs(dialogs) {}

const ItemCatalogo* CatalogoExame::itemSelecionado() const {
    if (m_selecionada < 0 || m_selecionada >= int(m_itens.size()))
        return nullptr;
    return &m_itens[size_t(m_selecionada)];
}

void CatalogoExame::CarregarImagensExame(const QString& exame) {
    m_itens.clear();
    data::TdmVelmoImage& dm = m_modulo();
    const QString raiz = m_settings.caminhoImagens();
    const auto listagens = dm.consultaMultiUso(data::sql::listagemImagens(exame));
    const char* etapas[] = {"A", "I", "C", "R"};
    ArquivamentoImagem nomes(dm, m_settings, m_dialogs, m_hoje);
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
                imagem = nomes.NomeImagem(etapa, item.peca.toInt(), item.ordem.toInt(), true);
            item.caminho = raiz + imagem;
            m_itens.push_back(item);
        }
    }
}

void CatalogoExame::AtualizarCatalogo() {
    const std::optional<ItemCatalogo> anterior =
        itemSelecionado() ? std::optional<ItemCatalogo>(*itemSelecionado()) : std::nullopt;
    m_itens.clear();
    try {
        CarregarImagensExame(m_modulo().numExame());
    } catch (...) {
        // The strip stays empty until the next rebuild; the error goes on to the default report.
        m_itens.clear();
        definirSelecao(-1);
        emit recarregado();
        throw;
    }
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

void CatalogoExame::limpar() {
    m_itens.clear();
    definirSelecao(-1);
    emit recarregado();
}

void CatalogoExame::definirSelecao(int indice) {
    if (indice == m_selecionada)
        return;
    m_selecionada = indice;
    emit selecaoAlterada(indice);
}

void CatalogoExame::limparSelecao() {
    definirSelecao(-1);
}

void CatalogoExame::selecionar(int indice) {
    if (indice < 0 || indice >= int(m_itens.size()))
        return;
    m_selecionada = -1;
    definirSelecao(indice);
    const QString caminho = caminhoNoDisco(m_itens[size_t(indice)].caminho);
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

void CatalogoExame::SalvarLegenda(const QString& legenda) {
    data::TdmVelmoImage& dm = m_modulo();
    const ItemCatalogo* item = itemSelecionado();
    if (!dm.quDadosGerais() || !item)
        return;
    // The legend is a statement value: quotes and line breaks are stored as typed.
    const ItemCatalogo alvo = *item;
    const bool gravou = dm.ExecutaSQL(
        data::sql::atualizaLegenda(alvo.etapa, legenda, dm.numExame(), valorLido(alvo.peca), alvo.ordem));
    AtualizarCatalogo();
    // Another workstation may have removed the image meanwhile: the update then touched no row, and
    // the user must not believe the legend was kept.
    const bool existe = std::any_of(m_itens.begin(), m_itens.end(),
                                    [&](const ItemCatalogo& i) { return i.mesmaImagem(alvo); });
    if (gravou && !existe)
        m_dialogs.message(m_janela, QMessageBox::Warning, QStringLiteral("Atenção"),
                          QStringLiteral("A imagem %1 não está mais no exame; a legenda não foi gravada.")
                              .arg(nomeDoArquivo(alvo.caminho)));
}

void CatalogoExame::ExcluirImagem(int indice) {
    if (indice < 0 || indice >= int(m_itens.size()))
        return;
    data::TdmVelmoImage& dm = m_modulo();
    const ItemCatalogo item = m_itens[size_t(indice)];
    if (!dm.quDadosGerais())
        return;
    if (!m_dialogs.ask(
            m_janela, QStringLiteral("Pergunta"),
            QStringLiteral("Deseja excluir a imagem %1 do exame?").arg(nomeDoArquivo(item.caminho))))
        return;
    if (dm.ExecutaSQL(data::sql::removeImagem(item.etapa, dm.numExame(), valorLido(item.peca), item.ordem))) {
        // The annotation file goes with its image, so a later image of the same name is not offered
        // stale annotations.
        const QString imagem = caminhoNoDisco(item.caminho);
        const QString anotacao = arquivoAnotacao(imagem);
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
