#include "workstation/examdialog/examcontrol.h"

#include "catalogue/model/examcatalogue.h"
#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "platform/dialogs/dialogs.h"
#include "workstation/examdialog/tfmexamabrir.h"

namespace sorvan::workstation {

ExamControl::ExamControl(ExamSession& session, ExamCatalogue& catalogo, QWidget* janela, Relogio relogio)
    : QObject(janela), m_session(session), m_catalogo(catalogo), m_dialogs(session.dialogs()),
      m_janela(janela), m_relogio(std::move(relogio)) {}

ExamControl::~ExamControl() = default;

void ExamControl::liberarDialogo() {
    m_dialogo.reset();
}

bool ExamControl::tuAbrirFecharClicado(bool pressionado) {
    if (!pressionado) {
        FecharExame();
        return false;
    }
    if (!m_dialogo)
        // Without a parent: centred on the screen, and owned here alone.
        m_dialogo = std::make_unique<TfmExamAbrir>(m_session.module(), m_dialogs, m_relogio);
    m_dialogo->preparar();
    if (m_dialogs.exec(*m_dialogo) != QDialog::Accepted || m_dialogo->NumExameEscolhido().isEmpty())
        return m_aberto;
    AbrirExame(m_dialogo->NumExameEscolhido());
    return true;
}

void ExamControl::AbrirExame(const QString& numero) {
    data::TdmVelmoImage& dm = m_session.module();
    dm.openHeader(numero);
    m_catalogo.limparSelecao();
    m_catalogo.AtualizarCatalogo();
    m_aberto = true;
    emit exameAberto();
}

void ExamControl::FecharExame() {
    data::TdmVelmoImage& dm = m_session.module();
    // The main transaction is committed first: when that fails, the exam stays open and shown with
    // its strip, and the user can try again.
    dm.commitMain();
    emit exameFechado();
    dm.closeHeader();
    m_catalogo.limpar();
    m_aberto = false;
}

} // namespace sorvan::workstation
