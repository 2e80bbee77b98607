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
    TfmExamAbrir(data::TdmVelmoImage& dm, Dialogs& dialogs, Clock clock = {}, QWidget* parent = nullptr);

    ExamPickerLogic& logic() { return m_logic; }
    const ExamPickerLogic& logic() const { return m_logic; }
    // What happens each time the dialog is shown: the list is read again, the search box emptied
    // and focused, the last exam preselected. Call before running it.
    void prepare();
    QString NumExameEscolhido() const { return m_logic.NumExameEscolhido(); }

    QTableView* dxDBGrid1() const { return m_grid; }
    QLabel* StatusBar() const { return m_status; }
    QRadioButton* RadioButton1() const { return m_examRadio; }
    QRadioButton* RadioButton2() const { return m_patientRadio; }
    QLineEdit* wwProcura() const { return m_search; }
    QPushButton* buAbrir() const { return m_openButton; }
    QPushButton* buCancelar() const { return m_cancelButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirm();
    void chooseColumn(ExamList::Column column);

    ExamPickerLogic m_logic;
    QTableView* m_grid;
    QLabel* m_status;
    QRadioButton* m_examRadio;
    QRadioButton* m_patientRadio;
    QLineEdit* m_search;
    QPushButton* m_cancelButton;
    QPushButton* m_openButton;
};

} // namespace sorvan::workstation
