#pragma once

#include "editing/colour/colourvariations.h"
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
    void tsCorVisualizarShow(const QString& file);
    // The grid lets go of its file (the exam it belongs to was closed, or another opened): its
    // "Salvar" then writes nothing, and the cells are empty until the grid is shown again.
    void forgetFile();
    const QString& file() const { return m_file; }
    ColourVariations& variations() { return m_variations; }
    // The reduced copy the cells come from.
    const QImage& reduced() const { return m_reduced; }
    // What a cell shows.
    QImage cell(int index) const { return m_pictures[size_t(index)]; }
    void setJpeg(const JpegSettings& jpeg) { m_jpeg = jpeg; }

    void cbCorAlterarChange(int index);
    void Xpress2Click(int cell);
    // "Salvar": the centre's version over the file, after the question. True when written. The
    // window keeps painting meanwhile; user input waits until the file is written. The editor is not
    // told: what it shows, and has not saved, stays as the user left it.
    bool JvXPButton12Click();

    // Longest side of the reduced copy, in pixels.
    static constexpr int kReducedSide = 320;

signals:
    // "Voltar".
    void backRequested();

private:
    void MontarVariacoes();
    void showLabels();

    Dialogs& m_dialogs;
    ColourVariations m_variations;
    QString m_file;
    QImage m_reduced;
    JpegSettings m_jpeg = JpegSettings::fromFactors(10, 10, 2, false, false);
    bool m_writing = false; // "Salvar" is at work
    std::array<QImage, ColourVariations::kCells> m_pictures;
    std::array<QToolButton*, ColourVariations::kCells> m_cells{};
    QComboBox* m_cbCorAlterar = nullptr;
    QSpinBox* m_edCorVariar = nullptr;
    QLabel* m_lbCorValor = nullptr;
    QLabel* m_lbCorSup = nullptr;
    QLabel* m_lbCorInferior = nullptr;
};

} // namespace sorvan::editing
