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
    void preparePiece(int pieceCount);
    // What happens when it is shown: the stage of the exam's state is preselected ("R", "C", "I",
    // "A"; any other state leaves no selection) and "Continuar" takes the focus, so Enter confirms.
    void prepare(const QString& state);

    // The chosen stage letter; empty until the user confirmed a choice (also when the dialog was
    // closed by its window frame).
    const QString& EtapaEscolhida() const { return m_chosenStage; }
    int piece() const;

    QComboBox* stageCombo() const { return m_stageCombo; }
    QSpinBox* pieceSpin() const { return m_piece; }
    QPushButton* continueButton() const { return m_continueButton; }

private:
    void confirm();

    Dialogs& m_dialogs;
    QComboBox* m_stageCombo;
    QSpinBox* m_piece;
    QPushButton* m_continueButton;
    QString m_chosenStage;
};

// The answer of one chooser run.
struct StageChoice {
    QString stage; // empty: the user left without choosing
    int piece = 1;
};

// Creates, prepares and runs the chooser for the open exam through the dialog seam, then releases it.
StageChoice chooseStageAndPiece(Dialogs& dialogs, const data::ExamHeader& header, QWidget* parent = nullptr);

} // namespace sorvan::catalogue
