/*
 * Manages the template pictures. TemplateStore finds or creates the "Modelos" folder under the
 * configured image root, checks template names and rewrites a picture as a JPEG; TemplatesPage
 * shows that folder in an ImagesViewer with two buttons. "Acrescentar" copies a picked picture
 * into the folder under a name the user types. "Utilizar" either writes the selected template as
 * "modelo.jpg" into the file browser's current folder or passes it to the insertion callback,
 * depending on m_modoArquivos. Each write that would replace an existing file asks first.
 */
#include "editing/templates.h"

#include "catalogue/filing/imageinsertion.h"
#include "catalogue/filing/messages.h"
#include "catalogue/filing/names.h"
#include "editing/filebrowser.h"
#include "editing/imagesviewer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/icons/icons.h"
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

const QString kFiltroImagens =
    QStringLiteral("Imagens (*.jpg *.jpeg *.bmp *.png *.gif *.tif *.tiff);;Todos os arquivos (*)");

} // namespace

QString textoErroModelo(const QString& motivo) {
    return catalogue::notInsertedText(motivo);
}

TemplateStore::TemplateStore(data::VelmoSettings settings) : m_settings(std::move(settings)) {}

std::optional<QString> TemplateStore::folder(QString* erro) const {
    const QString raiz = m_settings.caminhoImagens();
    // A root made only of spaces counts as unset; the error names the settings file so the user
    // knows where to add CaminhoImagens.
    if (raiz.trimmed().isEmpty()) {
        if (erro)
            *erro = QStringLiteral(
                        "A pasta de imagens do laboratório não está configurada: falta \"CaminhoImagens\" "
                        "na seção [Geral] de %1. Os modelos ficam na pasta \"Modelos\" dentro dela.")
                        .arg(m_settings.file().path());
        return std::nullopt;
    }
    // The image root is a plain prefix, as everywhere the workstation files images.
    const QString pasta = catalogue::diskPath(raiz + QStringLiteral("Modelos\\"));
    // mkpath also succeeds when the folder already exists, so each call both locates the folder
    // and, if needed, creates it.
    if (!QDir().mkpath(pasta)) {
        if (erro)
            *erro = QStringLiteral("Não foi possível criar a pasta de modelos %1.").arg(pasta);
        return std::nullopt;
    }
    return pasta;
}

QString TemplateStore::nameProblem(const QString& nome) {
    // The checks run on the trimmed name, the same one used for the file name, and an empty result
    // means the name is usable. For example, " a..b " trims to "a..b" and is refused for its "..",
    // while "Modelo 1" passes.
    const QString limpo = nome.trimmed();
    if (limpo.isEmpty())
        return QStringLiteral("o nome está vazio");
    if (limpo.contains(QLatin1Char('/')) || limpo.contains(QLatin1Char('\\')))
        return QStringLiteral("o nome não pode ter \"/\" nem \"\\\"");
    if (limpo.contains(QStringLiteral("..")))
        return QStringLiteral("o nome não pode ter \"..\"");
    for (const QChar c : limpo)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return QStringLiteral("o nome não pode ter caracteres de controle");
    return {};
}

void TemplateStore::writeJpeg(const QString& source, const QString& target) {
    QImageReader leitor(source);
    // The format is taken from the file's bytes, not its extension, so a PNG saved as .jpg is
    // still read.
    leitor.setDecideFormatFromContent(true);
    const QImage imagem = leitor.read();
    if (imagem.isNull())
        throw Error(QStringLiteral("%1: %2").arg(source, leitor.errorString()));
    // saveJpeg writes beside the target and renames into place.
    saveJpeg(imagem, target, catalogue::filingJpegSettings());
}

TemplatesPage::TemplatesPage(catalogue::ThumbnailSource& fonte, data::VelmoSettings settings,
                             Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_store(std::move(settings)), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("paginaModelos"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* titulo = new QLabel(QStringLiteral("Modelos"), this);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    layout->addWidget(titulo);

    m_viewer = new ImagesViewer(fonte, this);
    m_viewer->setObjectName(QStringLiteral("imvModelos"));
    m_viewer->setAccessibleName(QStringLiteral("Modelos"));
    titulo->setBuddy(m_viewer);
    layout->addWidget(m_viewer, 1);

    auto* botoes = new QHBoxLayout;
    auto botao = [&](const QString& nome, const QString& texto, const QIcon& icone) {
        auto* b = new QPushButton(icone, texto, this);
        b->setObjectName(nome);
        b->setAccessibleName(texto);
        b->setMinimumHeight(30);
        botoes->addWidget(b);
        return b;
    };
    m_utilizar = botao(QStringLiteral("JvXPButton10"), QStringLiteral("Utilizar modelo selecionado"),
                       icons::templates());
    m_acrescentar = botao(QStringLiteral("JvXPButton11"), QStringLiteral("Acrescentar novo modelo"),
                          style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    botoes->addStretch(1);
    layout->addLayout(botoes);
    connect(m_utilizar, &QPushButton::clicked, this, &TemplatesPage::JvXPButton10Click);
    connect(m_acrescentar, &QPushButton::clicked, this, &TemplatesPage::JvXPButton11Click);
}

bool TemplatesPage::abrir() {
    QString erro;
    // Resolving the folder may create it; on failure the viewer keeps whatever it showed.
    const auto pasta = m_store.folder(&erro);
    if (!pasta) {
        m_dialogs.error(window(), erro);
        return false;
    }
    m_viewer->setFolder(*pasta);
    return true;
}

void TemplatesPage::JvXPButton11Click() {
    const QStringList arquivos = m_dialogs.openPictures(window(), QStringLiteral("Acrescentar novo modelo"),
                                                        QString(), kFiltroImagens, true);
    // Only the first picked file becomes a template; an empty selection skips straight to
    // reloading the viewer.
    if (!arquivos.isEmpty()) {
        QString erro;
        const auto pasta = m_store.folder(&erro);
        if (!pasta) {
            m_dialogs.error(window(), erro);
            return;
        }
        const QString nome = m_dialogs.inputBox(window(), QStringLiteral("Digite o nome do modelo"),
                                                QStringLiteral("Nome do modelo"), QStringLiteral("Modelo"));
        // A refused name shows a warning with the name as typed and writes nothing, but the viewer
        // is still brought to the templates folder below.
        if (const QString problema = TemplateStore::nameProblem(nome); !problema.isEmpty()) {
            m_dialogs.message(
                window(), QMessageBox::Warning, QStringLiteral("Atenção"),
                QStringLiteral("O nome de modelo \"%1\" não pode ser usado: %2. Nenhum modelo foi "
                               "acrescentado; escolha outro nome.")
                    .arg(nome, problema));
        } else {
            const QString alvo = QDir(*pasta).filePath(nome.trimmed() + QStringLiteral(".jpg"));
            if (!QFileInfo::exists(alvo) || catalogue::confirmReplace(m_dialogs, window())) {
                try {
                    TemplateStore::writeJpeg(arquivos.first(), alvo);
                } catch (const Error& e) {
                    m_dialogs.error(window(), textoErroModelo(e.message()));
                }
            }
        }
        // A viewer showing another folder is pointed at the templates folder instead of being
        // reloaded.
        if (m_viewer->folder() != *pasta) {
            m_viewer->setFolder(*pasta);
            return;
        }
    }
    m_viewer->reload();
}

void TemplatesPage::JvXPButton10Click() {
    const QString modelo = m_viewer->selectedFile();
    // In file mode the selection goes to the browser folder even when it is empty, so usarNaPasta
    // can report the missing selection; otherwise an empty selection or a missing m_inserir does
    // nothing.
    if (m_modoArquivos && m_modoArquivos()) {
        usarNaPasta(modelo);
        return;
    }
    if (!modelo.isEmpty() && m_inserir)
        m_inserir(modelo);
}

void TemplatesPage::usarNaPasta(const QString& modelo) {
    // Without a browser the folder is empty, and the second error below is shown.
    const QString pasta = m_browser ? m_browser->currentFolder() : QString();
    if (modelo.isEmpty()) {
        m_dialogs.error(window(), textoErroModelo(QStringLiteral("Nenhum modelo está selecionado.")));
    } else if (pasta.isEmpty()) {
        m_dialogs.error(window(),
                        textoErroModelo(QStringLiteral("Nenhuma pasta está escolhida na árvore de pastas.")));
    } else {
        // A "modelo.jpg" of the user's is never replaced without asking.
        const QString alvo = QDir(pasta).filePath(QStringLiteral("modelo.jpg"));
        if (!QFileInfo::exists(alvo) || catalogue::confirmReplace(m_dialogs, window())) {
            try {
                TemplateStore::writeJpeg(modelo, alvo);
            } catch (const Error& e) {
                m_dialogs.error(window(), textoErroModelo(e.message()));
            }
        }
    }
    // The browser is refreshed whether or not anything was written.
    if (m_browser)
        m_browser->refresh();
}

} // namespace sorvan::editing
