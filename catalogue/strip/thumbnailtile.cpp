#include "catalogue/strip/thumbnailtile.h"

#include "catalogue/filing/names.h"

#include <QKeyEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace sorvan::catalogue {

namespace {
QString textoEstado(ThumbnailState estado) {
    switch (estado) {
    case ThumbnailState::Missing:
        return QStringLiteral("Arquivo ausente");
    case ThumbnailState::Unreadable:
        return QStringLiteral("Arquivo ilegível");
    case ThumbnailState::Loading:
    case ThumbnailState::Ready:
        break;
    }
    return {};
}
} // namespace

ThumbnailTile::ThumbnailTile(int indice, const QString& caminho, QWidget* parent)
    : QAbstractButton(parent), m_index(indice), m_path(caminho) {
    setObjectName(QStringLiteral("JvThumbnailT%1").arg(indice));
    setText(fileNameOf(caminho));
    setAccessibleName(text());
    setToolTip(text());
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);
    resize(sizeHint());
}

void ThumbnailTile::setIndex(int indice) {
    if (indice == m_index)
        return;
    m_index = indice;
    setObjectName(QStringLiteral("JvThumbnailT%1").arg(indice));
}

void ThumbnailTile::setPicture(ThumbnailState estado, const QImage& imagem) {
    // A rebuild asks again for every tile; the same picture again costs no repaint.
    if (estado == m_state && imagem.cacheKey() == m_picture.cacheKey())
        return;
    m_state = estado;
    m_picture = imagem;
    setAccessibleDescription(textoEstado(estado));
    update();
}

void ThumbnailTile::setSelected(bool selecionada) {
    if (m_selected == selecionada)
        return;
    m_selected = selecionada;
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
    const QRect quadro(0, 0, kSide, kSide);
    qDrawWinPanel(&p, quadro, palette(), isDown(), &palette().brush(QPalette::Button));
    const QRect area = quadro.adjusted(3, 3, -3, -3);
    if (m_state == ThumbnailState::Ready && !m_picture.isNull()) {
        const QSize tamanho = m_picture.size().scaled(area.size(), Qt::KeepAspectRatio);
        QRect alvo(QPoint(), tamanho);
        alvo.moveCenter(area.center());
        p.drawImage(alvo, m_picture);
    } else if (m_state == ThumbnailState::Missing || m_state == ThumbnailState::Unreadable) {
        // A crossed-out frame and the reason: plain to see without the colour.
        p.setPen(QPen(QColor(170, 30, 30), 2));
        const QRect marca = area.adjusted(24, 12, -24, -40);
        p.drawRect(marca);
        p.drawLine(marca.topLeft(), marca.bottomRight());
        p.drawLine(marca.topRight(), marca.bottomLeft());
        p.drawText(area.adjusted(0, area.height() - 34, 0, 0),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, textoEstado(m_state));
    }
    const QRect titulo(0, kSide, kSide, kTitleBand);
    p.fillRect(titulo, m_selected ? palette().highlight() : palette().window());
    p.setPen(m_selected ? palette().highlightedText().color() : palette().windowText().color());
    p.drawText(titulo.adjusted(2, 0, -2, 0), Qt::AlignCenter,
               fontMetrics().elidedText(text(), Qt::ElideMiddle, titulo.width() - 4));
    if (m_selected) {
        p.setPen(QPen(palette().highlight(), 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().text(), 1, Qt::DotLine));
        p.drawRect(area.adjusted(1, 1, -2, -2));
    }
}

} // namespace sorvan::catalogue
