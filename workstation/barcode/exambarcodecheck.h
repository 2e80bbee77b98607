#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace sorvan::catalogue {
class ExamSession;
}

namespace sorvan::workstation {

class ExamControl;

// What a barcode read in the main window does: the code is looked up (ConsultaCodigoBarra) and
// compared with the open exam.
// - It names the open exam: a short confirmation in the status line, and nothing else.
// - It names another exam: a warning that names both exams and their patients, with "Abrir o exame X"
//   (the open exam is closed and X opened, through FecharExame and AbrirExame) and "Continuar no
//   exame Y".
// - It names no exam: the exam dialog's "Exame não encontrado…" message; nothing else changes.
// - No exam is open: the exam of the code is opened.
class ExamBarcodeCheck : public QObject {
    Q_OBJECT
public:
    // `status` shows a short text in the window's status line.
    ExamBarcodeCheck(catalogue::ExamSession& session, ExamControl& control, QWidget* window,
                     std::function<void(const QString&)> status, QObject* parent = nullptr);

    void codeRead(const QString& code);

    static QString confirmedText(const QString& exam) {
        return QStringLiteral("Exame %1 confirmado pelo código de barras").arg(exam);
    }
    static QString openedText(const QString& exam) {
        return QStringLiteral("Exame %1 aberto pelo código de barras").arg(exam);
    }
    static QString otherExamText(const QString& read, const QString& readPatient, const QString& open,
                                 const QString& openPatient) {
        return QStringLiteral(
                   "O código lido é do exame %1 (paciente %2), mas o exame aberto é %3 (paciente %4).")
            .arg(read, readPatient, open, openPatient);
    }
    static QString openButtonText(const QString& exam) {
        return QStringLiteral("Abrir o exame %1").arg(exam);
    }
    static QString stayButtonText(const QString& exam) {
        return QStringLiteral("Continuar no exame %1").arg(exam);
    }

private:
    void check(const QString& code);
    // Asks whether to open `read` in place of the open exam.
    bool askToSwitch(const QString& read, const QString& readPatient);

    catalogue::ExamSession& m_session;
    ExamControl& m_control;
    QWidget* m_window;
    std::function<void(const QString&)> m_status;
};

} // namespace sorvan::workstation
