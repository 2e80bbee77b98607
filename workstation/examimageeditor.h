#pragma once

#include "catalogue/model/examcatalogue.h"
#include "editing/page/editingpage.h"
#include "platform/imaging/imageview.h"

namespace sorvan::workstation {

// The editing page as the exam's catalogue uses it. When the chosen image cannot be opened (missing
// or damaged file) the page reports it and keeps what it showed; the strip and the panel, though,
// already show the chosen image, so the view is emptied: it never shows (nor saves over) the previous
// image under the chosen one's name.
class ExamImageEditor final : public catalogue::ImageEditorService {
public:
    explicit ExamImageEditor(editing::EditingPage& page) : m_page(page) {}

    void AbrirImagemNoEditor(const QString& path) override {
        m_page.AbrirImagemNoEditor(path);
        if (m_page.Xpress1().FileName() != path)
            m_page.LimparEditor();
    }
    void LimparEditor() override { m_page.LimparEditor(); }
    QString shownFile() const override { return m_page.shownFile(); }

private:
    editing::EditingPage& m_page;
};

} // namespace sorvan::workstation
