#pragma once

#include "catalogue/filing/fileintoexam.h"
#include "data/settings/velmosettings.h"

#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace sorvan {
class Dialogs;
namespace catalogue {
class ThumbnailSource;
}
} // namespace sorvan

namespace sorvan::editing {

class FileBrowser;
class ImagesViewer;

// The laboratory's template pictures ("Modelos"): plain picture files in the folder "Modelos" right
// under the image root, shared by every workstation. No widgets.
class TemplateStore {
public:
    explicit TemplateStore(data::VelmoSettings settings);

    // The template folder, "Modelos/" appended to the image root as a plain prefix, created with its
    // missing parents. Nothing when the image root is not configured (the folder would otherwise land
    // in whatever folder the program was started from) or the folder cannot be created; `error` then
    // holds the message for the user.
    std::optional<QString> folder(QString* error) const;

    // Why `name` cannot name a template, or an empty text when it can. A name is refused when it is
    // empty (after trimming), holds a path separator, "..", or a control character: the file must
    // land in the template folder and nowhere else. Accented letters are welcome.
    static QString nameProblem(const QString& name);

    // Reads any picture (by its content: a bitmap named ".jpg" is read as the bitmap it is) and
    // writes it as JPEG at `target` through a temporary file in the same folder, renamed into place
    // once complete: a failed write leaves a file already there whole. Throws sorvan::Error.
    static void writeJpeg(const QString& source, const QString& target);

private:
    data::VelmoSettings m_settings;
};

// The templates page tsModelos of the operation pages: the template viewer imvModelos and the
// buttons "Utilizar modelo selecionado" (JvXPButton10) and "Acrescentar novo modelo" (JvXPButton11).
// Using a template files it into the open exam, or, while the file tab is shown, copies it as
// "modelo.jpg" into the browsed folder. A change of the template selection only selects: it opens
// nothing, since the template actions need only the selection.
class TemplatesPage : public QWidget {
    Q_OBJECT
public:
    TemplatesPage(catalogue::ThumbnailSource& source, data::VelmoSettings settings, Dialogs& dialogs,
                  QWidget* parent = nullptr);

    // The services the page works with: filing into the open exam (InserirImagemEmExame), the file
    // browser, and which of the two "Utilizar modelo selecionado" serves (true: the file tab is shown).
    void setFileIntoExam(catalogue::FileIntoExam fileIntoExam) { m_fileIntoExam = std::move(fileIntoExam); }
    void setFileBrowser(FileBrowser* browser) { m_browser = browser; }
    void setFileTabShown(std::function<bool()> fileTabShown) { m_fileTabShown = std::move(fileTabShown); }

    ImagesViewer& imvModelos() const { return *m_viewer; }
    QPushButton* JvXPButton10() const { return m_useButton; }
    QPushButton* JvXPButton11() const { return m_addButton; }
    const TemplateStore& store() const { return m_store; }

    // Points the viewer at the template folder (created on first use). False, after telling the
    // user, when there is no template folder: the page is then not shown.
    bool open();
    // "Acrescentar novo modelo".
    void JvXPButton11Click();
    // "Utilizar modelo selecionado".
    void JvXPButton10Click();

private:
    void useInBrowsedFolder(const QString& templateFile);

    TemplateStore m_store;
    Dialogs& m_dialogs;
    ImagesViewer* m_viewer;
    QPushButton* m_useButton;
    QPushButton* m_addButton;
    catalogue::FileIntoExam m_fileIntoExam;
    FileBrowser* m_browser = nullptr;
    std::function<bool()> m_fileTabShown;
};

// Text of a failed template write: "Não foi possível fazer inserir a imagem selecionada." and the
// reason after a carriage return.
QString templateErrorText(const QString& reason);

} // namespace sorvan::editing
