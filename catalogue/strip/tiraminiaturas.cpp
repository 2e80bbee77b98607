/*
 * A scroll area holding one MiniaturaImagem per catalogue entry, laid in rows that wrap at the
 * strip's width. On recarregado, every tile is thrown away, a fresh set is built, and each tile's
 * picture is requested from FonteMiniaturas. Answers come back through miniaturaPronta and are
 * matched to tiles by path. A click selects through the catalogue, whose selecaoAlterada comes
 * back to move the highlight. The popup menu remembers the index it was opened on so its delete
 * action removes that entry, and arrow keys pressed on tiles are caught by the event filter to
 * move focus through the grid.
 */
#include "catalogue/strip/tiraminiaturas.h"

#include "catalogue/filing/nomes.h"
#include "catalogue/model/catalogo.h"
#include "catalogue/strip/miniatura.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

namespace sorvan::catalogue {

TiraMiniaturas::TiraMiniaturas(CatalogoExame& catalogo, FonteMiniaturas& fonte, QWidget* parent)
    : QScrollArea(parent), m_catalogo(catalogo), m_fonte(fonte), m_conteudo(new QWidget) {
    setObjectName(QStringLiteral("ScrollBox1"));
    setAccessibleName(QStringLiteral("Imagens do exame"));
    setWidget(m_conteudo);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_conteudo->setObjectName(QStringLiteral("ScrollBox1Conteudo"));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->setAccessibleName(QStringLiteral("Imagem do exame"));
    m_acApagar = m_menu->addAction(QStringLiteral("Excluir imagem do exame"));
    m_acApagar->setObjectName(QStringLiteral("acApagarImagem"));
    // m_indiceMenu is read when the action fires, so it is the index abrirMenu last stored; it
    // stays -1 if the menu was never opened.
    connect(m_acApagar, &QAction::triggered, this, [this] { m_catalogo.ExcluirImagem(m_indiceMenu); });

    connect(&m_catalogo, &CatalogoExame::recarregado, this, [this] {
        // The clear must come first: MontarMiniaturas only appends, so skipping it would leave the
        // old tiles beside the new ones.
        LimparMiniaturas();
        MontarMiniaturas();
    });
    connect(&m_catalogo, &CatalogoExame::selecaoAlterada, this, &TiraMiniaturas::mostrarSelecao);
    connect(&m_fonte, &FonteMiniaturas::miniaturaPronta, this, &TiraMiniaturas::receber);
}

// Each tile is disconnected from the strip so nothing it emits before its deferred deletion
// reaches the strip's handlers.
void TiraMiniaturas::LimparMiniaturas() {
    // A tile may be in the middle of its own event (its popup menu removed its image): it is hidden
    // now and destroyed once that event is over.
    for (auto it = m_miniaturas.rbegin(); it != m_miniaturas.rend(); ++it) {
        (*it)->hide();
        (*it)->disconnect(this);
        (*it)->deleteLater();
    }
    m_miniaturas.clear();
    // Shrinking the content resets the scroll range while the strip is empty.
    m_conteudo->resize(0, 0);
}

void TiraMiniaturas::MontarMiniaturas() {
    const auto& itens = m_catalogo.itens();
    for (size_t i = 0; i < itens.size(); ++i) {
        // The tile keeps the caminhoNoDisco form of the path; receber compares against exactly
        // that form.
        auto* tile = new MiniaturaImagem(int(i), caminhoNoDisco(itens[i].caminho), m_conteudo);
        tile->setSelecionada(int(i) == m_catalogo.IndiceImagemSelecionada());
        tile->installEventFilter(this);
        // The index is read when the click happens, not captured when the tile is made.
        connect(tile, &QAbstractButton::clicked, this,
                [this, tile] { m_catalogo.selecionar(tile->indice()); });
        connect(tile, &QWidget::customContextMenuRequested, this,
                [this, tile](const QPoint& p) { abrirMenu(tile->indice(), tile->mapToGlobal(p)); });
        m_miniaturas.push_back(tile);
    }
    // Tiles are placed before being shown.
    posicionar();
    for (MiniaturaImagem* tile : m_miniaturas) {
        tile->show();
        // Every tile is requested here, in catalogue order, with nothing put first.
        m_fonte.pedir(tile->caminho(), {MiniaturaImagem::kLado - 6, MiniaturaImagem::kLado - 6});
    }
}

void TiraMiniaturas::posicionar() {
    int coluna = 0, linha = 0, altura = 0;
    for (MiniaturaImagem* tile : m_miniaturas) {
        // At width 400: after column 2, 137 + 260 = 397 fits; after column 3, 137 + 390 = 527 does
        // not, so rows hold 3 tiles at x 7, 137 and 267.
        tile->move(kEsquerda + kPassoX * coluna, kTopo + kPassoY * linha);
        // The last tile placed is in the last row, so its bottom edge sets the content height.
        altura = tile->geometry().bottom() + 1;
        ++coluna;
        if (kLimite + kPassoX * coluna > width()) {
            coluna = 0;
            ++linha;
        }
    }
    // The content is never narrower than kLimite, even in a narrower strip.
    m_conteudo->resize(std::max(width(), kLimite), altura);
}

// Uses the same rule as posicionar (width 400 gives 3) and never returns less than 1, so Up and
// Down always move.
int TiraMiniaturas::porLinha() const {
    int n = 1;
    while (kLimite + kPassoX * n <= width())
        ++n;
    return n;
}

void TiraMiniaturas::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The window is laid out (and maximised) after the strip was first built.
    posicionar();
}

void TiraMiniaturas::mostrarSelecao(int indice) {
    for (MiniaturaImagem* tile : m_miniaturas)
        tile->setSelecionada(tile->indice() == indice);
}

void TiraMiniaturas::receber(const QString& caminho, EstadoMiniatura estado, const QImage& imagem) {
    // Every tile with an equal path is updated, so two entries naming the same file both get the
    // picture.
    for (MiniaturaImagem* tile : m_miniaturas)
        if (tile->caminho() == caminho)
            tile->definirImagem(estado, imagem);
}

void TiraMiniaturas::abrirMenu(int indice, const QPoint& posicaoGlobal) {
    m_indiceMenu = indice;
    m_menu->popup(posicaoGlobal);
}

bool TiraMiniaturas::eventFilter(QObject* watched, QEvent* event) {
    auto* tile = qobject_cast<MiniaturaImagem*>(watched);
    if (tile && event->type() == QEvent::FocusIn)
        ensureWidgetVisible(tile, 0, 4);
    if (!tile || event->type() != QEvent::KeyPress)
        return QScrollArea::eventFilter(watched, event);
    int destino = tile->indice();
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
        --destino;
        break;
    case Qt::Key_Right:
        ++destino;
        break;
    case Qt::Key_Up:
        // Up and Down move by one row; past the first or last row the target falls out of range.
        destino -= porLinha();
        break;
    case Qt::Key_Down:
        destino += porLinha();
        break;
    case Qt::Key_Home:
        destino = 0;
        break;
    case Qt::Key_End:
        destino = int(m_miniaturas.size()) - 1;
        break;
    default:
        return QScrollArea::eventFilter(watched, event);
    }
    // An out-of-range target leaves focus where it is, but the key is still consumed.
    if (destino >= 0 && destino < int(m_miniaturas.size()))
        m_miniaturas[size_t(destino)]->setFocus(Qt::TabFocusReason);
    // Returning true keeps the navigation keys from reaching the tile itself.
    return true;
}

} // namespace sorvan::catalogue
