#pragma once

#include "workstation/examdialog/exampickerlogic.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace sorvan::workstation {

// The exam selection dialog "Abrir Exame": the exams that can take images, found by number or
// patient as the user types, or by a barcode scanner. Created once with the data module and reused.
class TfmExamAbrir : public QDialog {
    Q_OBJECT
public:
    TfmExamAbrir(data::TdmVelmoImage& dm, Dialogs& dialogs, Relogio relogio = {}, QWidget* parent = nullptr);

    ExamPickerLogic& logica() { return m_logica; }
    const ExamPickerLogic& logica() const { return m_logica; }
    // What happens each time the dialog is shown: the list is read again, the search box emptied
    // and focused, the last exam preselected. Call before running it.
    void preparar();
    QString NumExameEscolhido() const { return m_logica.NumExameEscolhido(); }

    QTableView* dxDBGrid1() const { return m_grade; }
    QLabel* StatusBar() const { return m_status; }
    QRadioButton* RadioButton1() const { return m_radioExame; }
    QRadioButton* RadioButton2() const { return m_radioPaciente; }
    QLineEdit* wwProcura() const { return m_procura; }
    QPushButton* buAbrir() const { return m_abrir; }
    QPushButton* buCancelar() const { return m_cancelar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void abrir();
    void escolherColuna(ListaExames::Coluna coluna);

    ExamPickerLogic m_logica;
    QTableView* m_grade;
    QLabel* m_status;
    QRadioButton* m_radioExame;
    QRadioButton* m_radioPaciente;
    QLineEdit* m_procura;
    QPushButton* m_cancelar;
    QPushButton* m_abrir;
};

} // namespace sorvan::workstation
