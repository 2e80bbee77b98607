#include "catalogue/strip/thumbnailstrip.h"

#include "catalogue/filing/nomes.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/strip/thumbnailtile.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

namespace sorvan::catalogue {

ThumbnailStrip::ThumbnailStrip(ExamCatalogue& catalogo, ThumbnailSource& fonte, QWidget* parent)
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
    connect(m_acApagar, &QAction::triggered, this, [this] { m_catalogo.ExcluirImagem(m_indiceMenu); });

    connect(&m_catalogo, &ExamCatalogue::recarregado, this, &ThumbnailStrip::MontarMiniaturas);
    connect(&m_catalogo, &ExamCatalogue::selecaoAlterada, this, &ThumbnailStrip::mostrarSelecao);
    connect(&m_fonte, &ThumbnailSource::miniaturaPronta, this, &ThumbnailStrip::receber);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ThumbnailStrip::adiantarEmVista);
}

namespace {
// The picture inside a tile's raised frame.
constexpr QSize kReduzida(ThumbnailTile::kLado - 6, ThumbnailTile::kLado - 6);
// Requests made per pass of the event loop for tiles out of sight, so that the pictures in sight are
// shown and the window answers while a large exam is asked for.
constexpr int kPedidosPorVez = 200;
} // namespace

ThumbnailTile* ThumbnailStrip::criarMiniatura(int indice, const QString& caminho) {
    auto* tile = new ThumbnailTile(indice, caminho, m_conteudo);
    tile->installEventFilter(this);
    connect(tile, &QAbstractButton::clicked, this, [this, tile] { m_catalogo.selecionar(tile->indice()); });
    connect(tile, &QWidget::customContextMenuRequested, this,
            [this, tile](const QPoint& p) { abrirMenu(tile->indice(), tile->mapToGlobal(p)); });
    m_porCaminho.insert(caminho, tile);
    return tile;
}

void ThumbnailStrip::descartar(ThumbnailTile* tile) {
    // A tile may be in the middle of its own event (its popup menu removed its image): it is hidden
    // now and destroyed once that event is over.
    tile->hide();
    tile->disconnect(this);
    tile->deleteLater();
}

void ThumbnailStrip::LimparMiniaturas() {
    for (auto it = m_miniaturas.rbegin(); it != m_miniaturas.rend(); ++it)
        descartar(*it);
    m_miniaturas.clear();
    m_porCaminho.clear();
    m_aPedir.clear();
    m_conteudo->resize(0, 0);
}

void ThumbnailStrip::MontarMiniaturas() {
    // Tiles are matched to the entries by file: after one filing every other tile stays as it is.
    QMultiHash<QString, ThumbnailTile*> livres;
    livres.reserve(qsizetype(m_miniaturas.size()));
    for (ThumbnailTile* tile : m_miniaturas)
        livres.insert(tile->caminho(), tile);
    const auto& itens = m_catalogo.itens();
    std::vector<ThumbnailTile*> novas;
    novas.reserve(itens.size());
    std::vector<ThumbnailTile*> criadas;
    for (size_t i = 0; i < itens.size(); ++i) {
        const QString caminho = caminhoNoDisco(itens[i].caminho);
        ThumbnailTile* tile = nullptr;
        if (const auto it = livres.find(caminho); it != livres.end()) {
            tile = *it;
            livres.erase(it);
            tile->setIndice(int(i));
        } else {
            tile = criarMiniatura(int(i), caminho);
            criadas.push_back(tile);
        }
        novas.push_back(tile);
    }
    for (ThumbnailTile* tile : std::as_const(livres)) {
        m_porCaminho.remove(tile->caminho(), tile);
        descartar(tile);
    }
    m_miniaturas = std::move(novas);
    const int selecionada = m_catalogo.IndiceImagemSelecionada();
    for (ThumbnailTile* tile : m_miniaturas)
        tile->setSelecionada(tile->indice() == selecionada);
    posicionar();
    for (ThumbnailTile* tile : criadas)
        tile->show();

    // The tiles in sight are asked for first; the others a slice per pass of the event loop. Kept
    // tiles are asked again: the loader answers from its cache unless the file changed.
    const auto [primeira, ultima] = emVista();
    m_aPedir.clear();
    m_aPedir.reserve(qsizetype(m_miniaturas.size()));
    for (int i = 0; i < int(m_miniaturas.size()); ++i) {
        ThumbnailTile* tile = m_miniaturas[size_t(i)];
        if (i >= primeira && i < ultima)
            m_fonte.pedir(tile->caminho(), kReduzida);
        else
            m_aPedir.append(tile->caminho());
    }
    if (!m_aPedir.isEmpty())
        QMetaObject::invokeMethod(this, &ThumbnailStrip::pedirRestantes, Qt::QueuedConnection);
}

void ThumbnailStrip::pedirRestantes() {
    const qsizetype n = std::min<qsizetype>(kPedidosPorVez, m_aPedir.size());
    for (qsizetype i = 0; i < n; ++i)
        m_fonte.pedir(m_aPedir.at(i), kReduzida);
    m_aPedir.remove(0, n);
    if (!m_aPedir.isEmpty())
        QMetaObject::invokeMethod(this, &ThumbnailStrip::pedirRestantes, Qt::QueuedConnection);
}

std::pair<int, int> ThumbnailStrip::emVista() const {
    const int n = porLinha();
    const int topo = verticalScrollBar()->value();
    const int primeiraLinha = std::max(0, (topo - kTopo) / kPassoY);
    const int ultimaLinha = std::max(0, (topo + viewport()->height() - kTopo) / kPassoY);
    const int total = int(m_miniaturas.size());
    return {std::min(total, primeiraLinha * n), std::min(total, (ultimaLinha + 1) * n)};
}

void ThumbnailStrip::adiantarEmVista() {
    // Scrolling sends many values in a row: the tiles in sight are looked at once they settle.
    if (m_adiantarMarcado)
        return;
    m_adiantarMarcado = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_adiantarMarcado = false;
            const auto [primeira, ultima] = emVista();
            QStringList esperando;
            for (int i = primeira; i < ultima; ++i) {
                ThumbnailTile* tile = m_miniaturas[size_t(i)];
                if (tile->estado() != EstadoMiniatura::Carregando)
                    continue;
                // Not yet asked for: asked now (the later slice's request then finds it waiting).
                if (m_aPedir.contains(tile->caminho()))
                    m_fonte.pedir(tile->caminho(), kReduzida);
                esperando.append(tile->caminho());
            }
            m_fonte.adiantar(esperando);
        },
        Qt::QueuedConnection);
}

void ThumbnailStrip::posicionar() {
    int coluna = 0, linha = 0, altura = 0;
    for (ThumbnailTile* tile : m_miniaturas) {
        const QPoint lugar(kEsquerda + kPassoX * coluna, kTopo + kPassoY * linha);
        if (tile->pos() != lugar)
            tile->move(lugar);
        altura = lugar.y() + tile->height();
        ++coluna;
        if (kLimite + kPassoX * coluna > width()) {
            coluna = 0;
            ++linha;
        }
    }
    m_conteudo->resize(std::max(width(), kLimite), altura);
}

int ThumbnailStrip::porLinha() const {
    int n = 1;
    while (kLimite + kPassoX * n <= width())
        ++n;
    return n;
}

void ThumbnailStrip::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The window is laid out (and maximised) after the strip was first built.
    posicionar();
    adiantarEmVista();
}

void ThumbnailStrip::mostrarSelecao(int indice) {
    for (ThumbnailTile* tile : m_miniaturas)
        tile->setSelecionada(tile->indice() == indice);
}

void ThumbnailStrip::receber(const QString& caminho, EstadoMiniatura estado, const QImage& imagem) {
    const auto [primeira, fim] = m_porCaminho.equal_range(caminho);
    for (auto it = primeira; it != fim; ++it)
        (*it)->definirImagem(estado, imagem);
}

void ThumbnailStrip::abrirMenu(int indice, const QPoint& posicaoGlobal) {
    m_indiceMenu = indice;
    m_menu->popup(posicaoGlobal);
}

bool ThumbnailStrip::eventFilter(QObject* watched, QEvent* event) {
    auto* tile = qobject_cast<ThumbnailTile*>(watched);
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
    if (destino >= 0 && destino < int(m_miniaturas.size()))
        m_miniaturas[size_t(destino)]->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace sorvan::catalogue
