#pragma once

#include <QDialog>

class QComboBox;
class QSpinBox;
class QPushButton;

namespace sorvan {
class Dialogs;
namespace data {
struct ExamHeader;
}
} // namespace sorvan

namespace sorvan::catalogue {

// The stage and piece chooser: before an image is filed (first product variant) the user says to
// which work-up stage and to which specimen piece of the open exam it belongs. Created for one
// filing and released right after its answer was read.
class TfmMensagemEscolher : public QDialog {
    Q_OBJECT
public:
    explicit TfmMensagemEscolher(Dialogs& dialogs, QWidget* parent = nullptr);

    // Prepared by the caller: one piece (or none, or a count below that) disables the piece field at
    // 1; otherwise the exam's number of pieces is its maximum. The smallest piece is always 1.
    void prepararPeca(int qtdPecas);
    // What happens when it is shown: the stage of the exam's state is preselected ("R", "C", "I",
    // "A"; any other state leaves no selection) and "Continuar" takes the focus, so Enter confirms.
    void preparar(const QString& estado);

    // The chosen stage letter; empty until the user confirmed a choice (also when the dialog was
    // closed by its window frame).
    const QString& EtapaEscolhida() const { return m_etapa; }
    int peca() const;

    QComboBox* comboEtapa() const { return m_combo; }
    QSpinBox* spinPeca() const { return m_peca; }
    QPushButton* botaoContinuar() const { return m_continuar; }

private:
    void continuar();

    Dialogs& m_dialogs;
    QComboBox* m_combo;
    QSpinBox* m_peca;
    QPushButton* m_continuar;
    QString m_etapa;
};

// The answer of one chooser run.
struct EscolhaEtapa {
    QString etapa; // empty: the user left without choosing
    int peca = 1;
};

// Creates, prepares and runs the chooser for the open exam through the dialog seam, then releases it.
EscolhaEtapa escolherEtapaPeca(Dialogs& dialogs, const data::ExamHeader& header, QWidget* parent = nullptr);

} // namespace sorvan::catalogue
