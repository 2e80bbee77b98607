#include "workstation/examdialog/examcontrol.h"

#include "catalogue/model/examcatalogue.h"
#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "platform/dialogs/dialogs.h"
#include "workstation/examdialog/fmexamabrir.h"

namespace sorvan::workstation {

ExamControl::ExamControl(ExamSession& session, ExamCatalogue& catalogue, QWidget* window, Clock clock)
    : QObject(window), m_session(session), m_catalogue(catalogue), m_dialogs(session.dialogs()),
      m_window(window), m_clock(std::move(clock)) {}

ExamControl::~ExamControl() = default;

void ExamControl::releaseDialog() {
    m_dialog.reset();
}

bool ExamControl::toggleClicked(bool pressed) {
    if (!pressed) {
        FecharExame();
        return false;
    }
    if (!m_dialog)
        // Without a parent: centred on the screen, and owned here alone.
        m_dialog = std::make_unique<TfmExamAbrir>(m_session.module(), m_dialogs, m_clock);
    m_dialog->prepare();
    if (m_dialogs.exec(*m_dialog) != QDialog::Accepted || m_dialog->NumExameEscolhido().isEmpty())
        return m_open;
    AbrirExame(m_dialog->NumExameEscolhido());
    return true;
}

void ExamControl::AbrirExame(const QString& number) {
    data::TdmVelmoImage& dm = m_session.module();
    dm.openHeader(number);
    m_catalogue.clearSelection();
    m_catalogue.AtualizarCatalogo();
    m_open = true;
    m_openNumber = number;
    emit examOpened();
}

void ExamControl::FecharExame() {
    data::TdmVelmoImage& dm = m_session.module();
    // The main transaction is committed first: when that fails, the exam stays open and shown with
    // its strip, and the user can try again.
    dm.commitMain();
    m_open = false;
    m_openNumber.clear();
    emit examClosed();
    dm.closeHeader();
    m_catalogue.clear();
}

} // namespace sorvan::workstation
