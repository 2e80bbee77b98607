#pragma once

#include "catalogue/model/examcatalogue.h"
#include "editing/page/editingpage.h"
#include "platform/imaging/imageview.h"

class QWidget;

namespace sorvan {
class Dialogs;
}

namespace sorvan::workstation {

// The editing page as the exam's catalogue uses it. When the chosen image cannot be opened (missing
// or damaged file) the page reports it and keeps what it showed; the strip and the panel, though,
// already show the chosen image, so the view is emptied: it never shows (nor saves over) the previous
// image under the chosen one's name.
//
// The file's own word on its exam is checked as it opens: a file that says it belongs to another exam
// (moved or copied into this exam's row) is warned of once, at the opening; the editor's saves keep
// what the file says. A file that says nothing (older images, other programs' pictures) opens quietly,
// and its saves carry the identity of the row it was opened from.
class ExamImageEditor final : public catalogue::ImageEditorService {
public:
    ExamImageEditor(editing::EditingPage& page, const catalogue::ExamCatalogue& catalogue, Dialogs& dialogs,
                    QWidget* window)
        : m_page(page), m_catalogue(catalogue), m_dialogs(dialogs), m_window(window) {}

    void AbrirImagemNoEditor(const QString& path) override;
    void LimparEditor() override { m_page.LimparEditor(); }
    QString shownFile() const override { return m_page.shownFile(); }

    static QString otherExamText(const QString& embedded, const QString& open) {
        return QStringLiteral("Este arquivo pertence ao exame %1, não ao exame aberto %2.")
            .arg(embedded, open);
    }

private:
    void checkIdentity();

    editing::EditingPage& m_page;
    const catalogue::ExamCatalogue& m_catalogue;
    Dialogs& m_dialogs;
    QWidget* m_window;
};

} // namespace sorvan::workstation
