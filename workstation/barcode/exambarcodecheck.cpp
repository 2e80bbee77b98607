#include "workstation/barcode/exambarcodecheck.h"

#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "workstation/barcode/readertiming.h"
#include "workstation/examdialog/examcontrol.h"

#include <QMessageBox>
#include <QPushButton>

namespace sorvan::workstation {

ExamBarcodeCheck::ExamBarcodeCheck(catalogue::ExamSession& session, ExamControl& control, QWidget* window,
                                   std::function<void(const QString&)> status, QObject* parent)
    : QObject(parent), m_session(session), m_control(control), m_window(window), m_status(std::move(status)) {
}

void ExamBarcodeCheck::codeRead(const QString& code) {
    try {
        check(code);
    } catch (const Error& e) {
        // The database out of reach: the exam stays as it was.
        m_session.dialogs().error(m_window, e.message());
    }
}

void ExamBarcodeCheck::check(const QString& code) {
    data::TdmVelmoImage& dm = m_session.module();
    const data::ResultSet found = dm.mainQuery(data::sql::ConsultaCodigoBarra(code));
    const QString read = found.empty() ? QString() : found.value(0, QStringLiteral("NUMEXAME")).toString();
    if (read.isEmpty()) {
        m_session.dialogs().notice(m_window, examNotFoundText());
        return;
    }
    if (!m_control.isOpen()) {
        m_control.AbrirExame(read);
        m_status(openedText(read));
        return;
    }
    if (read == m_control.openNumber()) {
        m_status(confirmedText(read));
        return;
    }
    const data::ResultSet patient = dm.multiUseQuery(data::sql::patientOfExam(read));
    const QString readPatient =
        patient.empty() ? QString() : patient.value(0, QStringLiteral("NOME")).toString();
    if (!askToSwitch(read, readPatient))
        return;
    // The exam's own way out and in: the main transaction committed, the strip and the editing view
    // emptied; the legend memo keeps what it holds, as when the user closes and opens by hand.
    m_control.FecharExame();
    m_control.AbrirExame(read);
}

bool ExamBarcodeCheck::askToSwitch(const QString& read, const QString& readPatient) {
    const QString open = m_control.openNumber();
    const auto& header = m_session.module().quDadosGerais();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Atenção"),
                    otherExamText(read, readPatient, open, header ? header->nome : QString()),
                    QMessageBox::NoButton, m_window);
    box.setObjectName(QStringLiteral("fmCodigoOutroExame"));
    QPushButton* openButton = box.addButton(openButtonText(read), QMessageBox::AcceptRole);
    openButton->setObjectName(QStringLiteral("buAbrirExameLido"));
    QPushButton* stayButton = box.addButton(stayButtonText(open), QMessageBox::RejectRole);
    stayButton->setObjectName(QStringLiteral("buContinuarNoExame"));
    // Enter and Escape both keep the exam: switching takes a choice of its own.
    box.setDefaultButton(stayButton);
    box.setEscapeButton(stayButton);
    m_session.dialogs().exec(box);
    return box.clickedButton() == openButton;
}

} // namespace sorvan::workstation
