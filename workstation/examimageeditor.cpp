#include "workstation/examimageeditor.h"

#include "catalogue/filing/examidentity.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

namespace sorvan::workstation {

void ExamImageEditor::AbrirImagemNoEditor(const QString& path) {
    m_page.AbrirImagemNoEditor(path);
    if (m_page.Xpress1().FileName() != path) {
        m_page.LimparEditor();
        return;
    }
    checkIdentity();
}

void ExamImageEditor::checkIdentity() {
    ImageDocument& document = m_page.Xpress1().document();
    const QString open = m_catalogue.examNumber();
    // Read from the file as the editor decoded it, in the same pass.
    if (const auto identity = catalogue::examIdentityFromXmp(document.xmpPacket())) {
        if (catalogue::belongsElsewhere(identity->numExame, open))
            m_dialogs.message(m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
                              otherExamText(identity->numExame, open));
        return;
    }
    const catalogue::ItemCatalogo* item = m_catalogue.selectedItem();
    if (!item || open.isEmpty())
        return;
    try {
        document.setXmpPacket(catalogue::examIdentityXmp(
            catalogue::identityFiledNow(open, item->etapa, item->peca.toInt(), item->ordem.toInt())));
    } catch (const Error&) {
        // Saved without metadata, as before: the picture itself is what matters.
    }
}

} // namespace sorvan::workstation
