/*
 * Keeps one bold, selectable label in step with the open exam. The constructor connects the exam
 * control's open and close signals and the session's header change to refresh, then refreshes once
 * so the text is right before any signal arrives. refresh takes the number from the control and
 * the patient from the data module's header, both only while an exam is open, and lineText picks
 * one of three texts.
 */
#include "workstation/examheaderline.h"

#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "workstation/examdialog/examcontrol.h"

namespace sorvan::workstation {

ExamHeaderLine::ExamHeaderLine(ExamControl& control, catalogue::ExamSession& session, QWidget* parent)
    : QLabel(parent), m_control(control), m_session(session) {
    setObjectName(QStringLiteral("lbExameAberto"));
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setContentsMargins(6, 2, 6, 2);
    // Plain text, so a patient name holding markup characters shows as typed.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    connect(&m_control, &ExamControl::examOpened, this, &ExamHeaderLine::refresh);
    connect(&m_control, &ExamControl::examClosed, this, &ExamHeaderLine::refresh);
    connect(&m_session, &catalogue::ExamSession::headerChanged, this, &ExamHeaderLine::refresh);
    refresh();
}

QString ExamHeaderLine::lineText(const QString& exam, const QString& patient) {
    if (exam.isEmpty())
        return QStringLiteral("Nenhum exame aberto");
    if (patient.isEmpty())
        return QStringLiteral("Exame %1").arg(exam);
    return QStringLiteral("Exame %1 · Paciente: %2").arg(exam, patient);
}

void ExamHeaderLine::refresh() {
    const data::TdmVelmoImage* dm = m_session.existingModule();
    const bool open = m_control.isOpen();
    // No data module yet means no header, so the patient part is dropped.
    const auto& header = dm ? dm->quDadosGerais() : std::nullopt;
    // Closed exam gives "Nenhum exame aberto" even if a header is still loaded; open exam 000123
    // without a header row gives "Exame 000123".
    setText(lineText(open ? m_control.openNumber() : QString(), open && header ? header->nome : QString()));
}

} // namespace sorvan::workstation
