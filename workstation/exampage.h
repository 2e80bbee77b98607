#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace sorvan {
class Dialogs;
}
namespace sorvan::catalogue {
class ExamCatalogue;
class ExamSession;
class SelectedImagePanel;
} // namespace sorvan::catalogue

namespace sorvan::workstation {

class ExamControl;

// The exam page of the navigation pane (tsVelmo): the toggle that opens and closes an exam with the
// exam's number and patient, the buttons that lead to the file import, the templates and the capture
// with the method list, and the selected image's panel with its legend. The main window wires the
// buttons to the pages they lead to.
class ExamPage : public QWidget {
    Q_OBJECT
public:
    ExamPage(ExamControl& examControl, catalogue::ExamSession& session, catalogue::ExamCatalogue& catalogue,
             Dialogs& dialogs, QWidget* parent = nullptr);

    QToolButton* tuAbrirFechar() const { return m_tuAbrirFechar; }
    QPushButton* buVelmoArquivo() const { return m_buVelmoArquivo; }
    QPushButton* buVelmoModelos() const { return m_buVelmoModelos; }
    QPushButton* buVelmoCaptura() const { return m_buVelmoCaptura; }
    QComboBox* cbMetodoCaptura() const { return m_cbMetodoCaptura; }
    // "Enviar ao arquivo DICOM": every image of the open exam to the hospital's archive. Shown only
    // when an archive is named (setArchiveShown); enabled with the other exam controls.
    QPushButton* buVelmoDICOM() const { return m_buVelmoDICOM; }
    void setArchiveShown(bool shown);
    catalogue::SelectedImagePanel* pnVelmoInfo() const { return m_panel; }

    // The four exam controls follow whether an exam is open, and the toggle shows it.
    void enableExamControls(bool enable);

private:
    QWidget* buildImagePanel(catalogue::ExamCatalogue& catalogue);
    void toggleClicked(bool pressed);
    void showHeader();

    ExamControl& m_examControl;
    catalogue::ExamSession& m_session;
    Dialogs& m_dialogs;
    QToolButton* m_tuAbrirFechar = nullptr;
    QLabel* m_lbNumExame = nullptr;
    QLabel* m_lbPaciente = nullptr;
    QPushButton* m_buVelmoArquivo = nullptr;
    QPushButton* m_buVelmoModelos = nullptr;
    QPushButton* m_buVelmoCaptura = nullptr;
    QComboBox* m_cbMetodoCaptura = nullptr;
    QPushButton* m_buVelmoDICOM = nullptr;
    catalogue::SelectedImagePanel* m_panel = nullptr;
};

} // namespace sorvan::workstation
