#include "catalogue/strip/thumbnailtile.h"

#include "catalogue/filing/nomes.h"

#include <QKeyEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace sorvan::catalogue {

namespace {
QString textoEstado(EstadoMiniatura estado) {
    switch (estado) {
    case EstadoMiniatura::Ausente:
        return QStringLiteral("Arquivo ausente");
    case EstadoMiniatura::Ilegivel:
        return QStringLiteral("Arquivo ilegível");
    case EstadoMiniatura::Carregando:
    case EstadoMiniatura::Pronta:
        break;
    }
    return {};
}
} // namespace

ThumbnailTile::ThumbnailTile(int indice, const QString& caminho, QWidget* parent)
    : QAbstractButton(parent), m_indice(indice), m_caminho(caminho) {
    setObjectName(QStringLiteral("JvThumbnailT%1").arg(indice));
    setText(nomeDoArquivo(caminho));
    setAccessibleName(text());
    setToolTip(text());
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);
    resize(sizeHint());
}

void ThumbnailTile::setIndice(int indice) {
    if (indice == m_indice)
        return;
    m_indice = indice;
    setObjectName(QStringLiteral("JvThumbnailT%1").arg(indice));
}

void ThumbnailTile::definirImagem(EstadoMiniatura estado, const QImage& imagem) {
    // A rebuild asks again for every tile; the same picture again costs no repaint.
    if (estado == m_estado && imagem.cacheKey() == m_imagem.cacheKey())
        return;
    m_estado = estado;
    m_imagem = imagem;
    setAccessibleDescription(textoEstado(estado));
    update();
}

void ThumbnailTile::setSelecionada(bool selecionada) {
    if (m_selecionada == selecionada)
        return;
    m_selecionada = selecionada;
    update();
}

void ThumbnailTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ThumbnailTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect quadro(0, 0, kLado, kLado);
    qDrawWinPanel(&p, quadro, palette(), isDown(), &palette().brush(QPalette::Button));
    const QRect area = quadro.adjusted(3, 3, -3, -3);
    if (m_estado == EstadoMiniatura::Pronta && !m_imagem.isNull()) {
        const QSize tamanho = m_imagem.size().scaled(area.size(), Qt::KeepAspectRatio);
        QRect alvo(QPoint(), tamanho);
        alvo.moveCenter(area.center());
        p.drawImage(alvo, m_imagem);
    } else if (m_estado == EstadoMiniatura::Ausente || m_estado == EstadoMiniatura::Ilegivel) {
        // A crossed-out frame and the reason: plain to see without the colour.
        p.setPen(QPen(QColor(170, 30, 30), 2));
        const QRect marca = area.adjusted(24, 12, -24, -40);
        p.drawRect(marca);
        p.drawLine(marca.topLeft(), marca.bottomRight());
        p.drawLine(marca.topRight(), marca.bottomLeft());
        p.drawText(area.adjusted(0, area.height() - 34, 0, 0),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, textoEstado(m_estado));
    }
    const QRect titulo(0, kLado, kLado, kTitulo);
    p.fillRect(titulo, m_selecionada ? palette().highlight() : palette().window());
    p.setPen(m_selecionada ? palette().highlightedText().color() : palette().windowText().color());
    p.drawText(titulo.adjusted(2, 0, -2, 0), Qt::AlignCenter,
               fontMetrics().elidedText(text(), Qt::ElideMiddle, titulo.width() - 4));
    if (m_selecionada) {
        p.setPen(QPen(palette().highlight(), 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().text(), 1, Qt::DotLine));
        p.drawRect(area.adjusted(1, 1, -2, -2));
    }
}

} // namespace sorvan::catalogue
