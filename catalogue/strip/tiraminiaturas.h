#pragma once

#include "catalogue/strip/fonteminiaturas.h"

#include <QScrollArea>
#include <vector>

class QAction;
class QMenu;

namespace sorvan::catalogue {

class CatalogoExame;
class MiniaturaImagem;

// The thumbnail strip of the open exam (the scroll area ScrollBox1 of the page tsVisualizaVelmo):
// one tile per catalogue entry, in rows that wrap at the strip's width. It follows the catalogue:
// rebuilt when the catalogue is, and a click selects the tile's image. Each tile carries the popup
// menu with "Excluir imagem do exame". Arrow keys move between tiles; Space or Enter selects.
class TiraMiniaturas : public QScrollArea {
    Q_OBJECT
public:
    // Tile positions: left 7 + 130 x column, top 4 + 143 x row; a new row begins when
    // 137 + 130 x column would pass the strip's width.
    static constexpr int kEsquerda = 7, kPassoX = 130, kTopo = 4, kPassoY = 143, kLimite = 137;

    TiraMiniaturas(CatalogoExame& catalogo, FonteMiniaturas& fonte, QWidget* parent = nullptr);

    // Destroys every tile of the strip.
    void LimparMiniaturas();
    // Creates one tile per catalogue entry; the pictures fill in as they are decoded.
    void MontarMiniaturas();

    const std::vector<MiniaturaImagem*>& miniaturas() const { return m_miniaturas; }
    // The popup menu (PopupMenu1) and its item acApagarImagem; `indiceMenu` is the tile it was
    // opened on.
    QMenu* popupMenu() const { return m_menu; }
    QAction* acApagarImagem() const { return m_acApagar; }
    int indiceMenu() const { return m_indiceMenu; }
    void abrirMenu(int indice, const QPoint& posicaoGlobal);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void posicionar();
    void mostrarSelecao(int indice);
    void receber(const QString& caminho, EstadoMiniatura estado, const QImage& imagem);
    int porLinha() const;

    CatalogoExame& m_catalogo;
    FonteMiniaturas& m_fonte;
    QWidget* m_conteudo;
    std::vector<MiniaturaImagem*> m_miniaturas;
    QMenu* m_menu;
    QAction* m_acApagar;
    int m_indiceMenu = -1;
};

} // namespace sorvan::catalogue
