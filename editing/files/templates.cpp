/*
 * Keeps the laboratory's template pictures in the "Modelos" folder under the configured image
 * root, and offers them on a page with a viewer and two buttons. TemplateStore finds or creates
 * that folder, checks a new template's name and rewrites any picture as a JPEG with the filing
 * settings and its own scale. TemplatesPage::open points the viewer at the folder. "Acrescentar"
 * copies a chosen picture in under a typed name; "Utilizar" files the selected template into the
 * exam or, while the file tab is shown, writes it as modelo.jpg into the browsed folder. The
 * browser, filing routine and tab test come from setters and are each checked before use.
 */
#include "editing/files/templates.h"

#include "catalogue/filing/imageinsertion.h"
#include "catalogue/filing/messages.h"
#include "catalogue/filing/names.h"
#include "editing/files/filebrowser.h"
#include "editing/files/imagesviewer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/icons/icons.h"
#include "platform/imaging/picturescale.h"
#include "platform/jpeg/jpeg.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace sorvan::editing {

namespace {

const QString kPictureFilter =
    QStringLiteral("Imagens (*.jpg *.jpeg *.bmp *.png *.gif *.tif *.tiff);;Todos os arquivos (*)");

} // namespace

// Failures of the template actions are worded as the filing's own "not inserted" messages.
QString templateErrorText(const QString& reason) {
    return catalogue::notInsertedText(reason);
}

TemplateStore::TemplateStore(data::VelmoSettings settings) : m_settings(std::move(settings)) {}

// Returns the folder, or nullopt with the reason in `error`. The folder is made, parents included,
// on every call, so a returned folder exists.
std::optional<QString> TemplateStore::folder(QString* error) const {
    const QString root = m_settings.caminhoImagens();
    // A root of only spaces counts as not configured.
    if (root.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral(
                         "A pasta de imagens do laboratório não está configurada: falta \"CaminhoImagens\" "
                         "na seção [Geral] de %1. Os modelos ficam na pasta \"Modelos\" dentro dela.")
                         .arg(m_settings.file().path());
        return std::nullopt;
    }
    // The image root is a plain prefix, as everywhere the workstation files images.
    const QString folder = catalogue::diskPath(root + QStringLiteral("Modelos\\"));
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Não foi possível criar a pasta de modelos %1.").arg(folder);
        return std::nullopt;
    }
    return folder;
}

// Returns why a name cannot be used, or empty when it can. Every check runs on the trimmed name,
// which is also the one that becomes the file name. "a..b" is refused as well as "..", and so is
// any control, line-separator or paragraph-separator character.
QString TemplateStore::nameProblem(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("o nome está vazio");
    if (trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')))
        return QStringLiteral("o nome não pode ter \"/\" nem \"\\\"");
    if (trimmed.contains(QStringLiteral("..")))
        return QStringLiteral("o nome não pode ter \"..\"");
    for (const QChar c : trimmed)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return QStringLiteral("o nome não pode ter caracteres de controle");
    return {};
}

void TemplateStore::writeJpeg(const QString& source, const QString& target) {
    QImageReader reader(source);
    // The format is taken from the bytes, not the suffix, so a misnamed file still decodes.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true); // upright, as the editor reads it
    const QImage picture = reader.read();
    // A decode failure throws Error naming the file and the reader's reason; both callers catch it
    // and show it.
    if (picture.isNull())
        throw Error(QStringLiteral("%1: %2").arg(source, reader.errorString()));
    // saveJpeg writes beside the target and renames into place. A template keeps its scale.
    JpegSettings settings = catalogue::filingJpegSettings();
    // Pixels per millimetre times ten is pixels per centimetre: 4 becomes 40.
    settings.dotsPerCentimetre = readPixelsPerMm(source) * 10;
    saveJpeg(picture, target, settings);
}

TemplatesPage::TemplatesPage(catalogue::ThumbnailSource& source, data::VelmoSettings settings,
                             Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_store(std::move(settings)), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("paginaModelos"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* title = new QLabel(QStringLiteral("Modelos"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);

    m_viewer = new ImagesViewer(source, this);
    m_viewer->setObjectName(QStringLiteral("imvModelos"));
    m_viewer->setAccessibleName(QStringLiteral("Modelos"));
    title->setBuddy(m_viewer);
    layout->addWidget(m_viewer, 1);

    auto* buttons = new QHBoxLayout;
    // Every button gets its object name, an accessible name equal to its text and a 30-pixel
    // minimum height, and is added to the row in order.
    auto button = [&](const QString& name, const QString& text, const QIcon& icon) {
        auto* b = new QPushButton(icon, text, this);
        b->setObjectName(name);
        b->setAccessibleName(text);
        b->setMinimumHeight(30);
        buttons->addWidget(b);
        return b;
    };
    m_useButton = button(QStringLiteral("JvXPButton10"), QStringLiteral("Utilizar modelo selecionado"),
                         icons::templates());
    m_addButton = button(QStringLiteral("JvXPButton11"), QStringLiteral("Acrescentar novo modelo"),
                         style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    // The stretch keeps both buttons at the left of the row.
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_useButton, &QPushButton::clicked, this, &TemplatesPage::JvXPButton10Click);
    connect(m_addButton, &QPushButton::clicked, this, &TemplatesPage::JvXPButton11Click);
}

// Tells the user itself when the folder is missing or cannot be made, and returns false; otherwise
// points the viewer at it, which lists it only when it differs from the one shown.
bool TemplatesPage::open() {
    QString error;
    const auto folder = m_store.folder(&error);
    if (!folder) {
        m_dialogs.error(window(), error);
        return false;
    }
    m_viewer->setFolder(*folder);
    return true;
}

void TemplatesPage::JvXPButton11Click() {
    const QStringList files = m_dialogs.openPictures(window(), QStringLiteral("Acrescentar novo modelo"),
                                                     QString(), kPictureFilter, true);
    if (!files.isEmpty()) {
        QString error;
        // The folder is checked before the name is asked, so an unconfigured root ends the action
        // without a prompt.
        const auto folder = m_store.folder(&error);
        if (!folder) {
            m_dialogs.error(window(), error);
            return;
        }
        const QString name = m_dialogs.inputBox(window(), QStringLiteral("Digite o nome do modelo"),
                                                QStringLiteral("Nome do modelo"), QStringLiteral("Modelo"));
        // A refused name writes nothing; the warning quotes the name as typed.
        if (const QString problem = TemplateStore::nameProblem(name); !problem.isEmpty()) {
            m_dialogs.message(
                window(), QMessageBox::Warning, QStringLiteral("Atenção"),
                QStringLiteral("O nome de modelo \"%1\" não pode ser usado: %2. Nenhum modelo foi "
                               "acrescentado; escolha outro nome.")
                    .arg(name, problem));
        } else {
            // The trimmed name plus ".jpg": "  Pele  " becomes "Pele.jpg".
            const QString target = QDir(*folder).filePath(name.trimmed() + QStringLiteral(".jpg"));
            // An existing template is replaced only when the user confirms.
            if (!QFileInfo::exists(target) || catalogue::confirmReplace(m_dialogs, window())) {
                try {
                    TemplateStore::writeJpeg(files.first(), target);
                } catch (const Error& e) {
                    m_dialogs.error(window(), templateErrorText(e.message()));
                }
            }
        }
        // A viewer showing another folder is pointed at the template folder, which lists it;
        // otherwise the reload below lists it again so a new template appears. A cancelled file
        // dialog also reloads.
        if (m_viewer->folder() != *folder) {
            m_viewer->setFolder(*folder);
            return;
        }
    }
    m_viewer->reload();
}

void TemplatesPage::JvXPButton10Click() {
    const QString templateFile = m_viewer->selectedFile();
    // While the file tab is shown the template goes into the browsed folder instead of the exam.
    if (m_fileTabShown && m_fileTabShown()) {
        useInBrowsedFolder(templateFile);
        return;
    }
    // With no selection or no filing routine nothing happens; the routine's result is not used.
    if (!templateFile.isEmpty() && m_fileIntoExam)
        m_fileIntoExam(templateFile, 0);
}

void TemplatesPage::useInBrowsedFolder(const QString& templateFile) {
    // Without a browser the folder is empty, and the user is told that no folder is chosen.
    const QString folder = m_browser ? m_browser->currentFolder() : QString();
    if (templateFile.isEmpty()) {
        m_dialogs.error(window(), templateErrorText(QStringLiteral("Nenhum modelo está selecionado.")));
    } else if (folder.isEmpty()) {
        m_dialogs.error(
            window(), templateErrorText(QStringLiteral("Nenhuma pasta está escolhida na árvore de pastas.")));
    } else {
        // A "modelo.jpg" of the user's is never replaced without asking.
        const QString target = QDir(folder).filePath(QStringLiteral("modelo.jpg"));
        if (!QFileInfo::exists(target) || catalogue::confirmReplace(m_dialogs, window())) {
            try {
                TemplateStore::writeJpeg(templateFile, target);
            } catch (const Error& e) {
                m_dialogs.error(window(), templateErrorText(e.message()));
            }
        }
    }
    // The browser is refreshed in every case, even after an error or a declined replacement.
    if (m_browser)
        m_browser->refresh();
}

} // namespace sorvan::editing
