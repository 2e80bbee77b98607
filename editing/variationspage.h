#pragma once

#include "editing/colourvariations.h"
#include "platform/jpeg/jpeg.h"

#include <QImage>
#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;

namespace sorvan {
class Dialogs;
}

namespace sorvan::editing {

// The colour variation page `tsCorVisualizar`: seven cells showing the editor's stored file with one
// characteristic at seven values, a click on a variation making it the centre. The file is decoded
// once per visit, at the reduced size the cells need, and the cells are derived from that copy; only
// "Salvar" reads and writes the full-size picture.
class VariationsPage : public QWidget {
    Q_OBJECT
public:
    VariationsPage(Dialogs& dialogs, QWidget* parent = nullptr);

    // The file the grid works on (the editor's `FileName`), decoded anew.
    void tsCorVisualizarShow(const QString& arquivo);
    ColourVariations& logica() { return m_logica; }
    // The reduced copy the cells come from.
    const QImage& reduzida() const { return m_reduzida; }
    // What a cell shows.
    QImage celula(int indice) const { return m_imagens[size_t(indice)]; }
    void setJpeg(const JpegSettings& jpeg) { m_jpeg = jpeg; }

    void cbCorAlterarChange(int indice);
    void Xpress2Click(int celula);
    // "Salvar": the centre's version over the file, after the question. True when written. The
    // window keeps painting meanwhile; user input waits until the file is written.
    bool JvXPButton12Click();

    // Longest side of the reduced copy, in pixels.
    static constexpr int kLadoReduzido = 320;

signals:
    // The file was rewritten: the editor shows it again.
    void arquivoSalvo(const QString& arquivo);
    // "Voltar".
    void voltar();

private:
    void MontarVariacoes();
    void mostrarRotulos();

    Dialogs& m_dialogs;
    ColourVariations m_logica;
    QString m_arquivo;
    QImage m_reduzida;
    JpegSettings m_jpeg = JpegSettings::fromFactors(10, 10, 2, false, false);
    bool m_gravando = false; // "Salvar" is at work
    std::array<QImage, ColourVariations::kCelulas> m_imagens;
    std::array<QToolButton*, ColourVariations::kCelulas> m_celulas{};
    QComboBox* m_cbCorAlterar = nullptr;
    QSpinBox* m_edCorVariar = nullptr;
    QLabel* m_lbCorValor = nullptr;
    QLabel* m_lbCorSup = nullptr;
    QLabel* m_lbCorInferior = nullptr;
};

} // namespace sorvan::editing
