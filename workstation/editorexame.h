#pragma once

#include "catalogue/model/examcatalogue.h"
#include "editing/editingpage.h"
#include "platform/imaging/imageview.h"

namespace sorvan::workstation {

// The editing page as the exam's catalogue uses it. When the chosen image cannot be opened (missing
// or damaged file) the page reports it and keeps what it showed; the strip and the panel, though,
// already show the chosen image, so the view is emptied: it never shows (nor saves over) the previous
// image under the chosen one's name.
class ExamImageEditor final : public catalogue::ImageEditorService {
public:
    explicit ExamImageEditor(editing::EditingPage& pagina) : m_pagina(pagina) {}

    void AbrirImagemNoEditor(const QString& caminho) override {
        m_pagina.AbrirImagemNoEditor(caminho);
        if (m_pagina.Xpress1().FileName() != caminho)
            m_pagina.LimparEditor();
    }
    void LimparEditor() override { m_pagina.LimparEditor(); }

private:
    editing::EditingPage& m_pagina;
};

} // namespace sorvan::workstation
