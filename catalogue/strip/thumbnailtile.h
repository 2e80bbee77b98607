#pragma once

#include "catalogue/strip/thumbnailsource.h"

#include <QAbstractButton>

namespace sorvan::catalogue {

// One thumbnail of the strip: the reduced picture in a raised tile with the file's name in a title
// band below. It reacts to clicks and to Space or Enter like a button; its accessible name is its
// title. A tile whose file is missing or unreadable says so in place of the picture.
class ThumbnailTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kLado = 120;  // the picture's square
    static constexpr int kTitulo = 15; // the title band below it

    ThumbnailTile(int indice, const QString& caminho, QWidget* parent = nullptr);

    int indice() const { return m_indice; } // its catalogue entry (the tag)
    // The catalogue was rebuilt and the tile's image now stands at `indice`.
    void setIndice(int indice);
    const QString& caminho() const { return m_caminho; }
    EstadoMiniatura estado() const { return m_estado; }
    const QImage& imagem() const { return m_imagem; }
    bool selecionada() const { return m_selecionada; }

    void definirImagem(EstadoMiniatura estado, const QImage& imagem);
    void setSelecionada(bool selecionada);

    QSize sizeHint() const override { return {kLado, kLado + kTitulo}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_indice;
    QString m_caminho;
    EstadoMiniatura m_estado = EstadoMiniatura::Carregando;
    QImage m_imagem;
    bool m_selecionada = false;
};

} // namespace sorvan::catalogue
