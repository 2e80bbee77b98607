#include "editing/imagesaving.h"

#include "editing/busycursor.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/imaging/imageview.h"

#include <QFileInfo>

namespace sorvan::editing {

namespace {
const QString kPerguntaUnir =
    QStringLiteral("Essa operação irá unir permanentemente suas anotações a imagem.\r"
                   "Deseja continuar e salvar a imagem juntamente com suas alterações?");
const QString kPerguntaItens =
    QStringLiteral("Essa operação irá salvar separadamente suas anotações da imagem.\r"
                   "Deseja continuar e salvar a imagem separadamente de suas alterações?\r\r"
                   "Após salvar mantenha os dois arquivos na mesma pasta.");
} // namespace

const QString ImageSaving::kFiltro =
    QStringLiteral("Imagem JPEG (*.jpg *.jpeg);;Bitmap (*.bmp);;GIF (*.gif);;Todos os arquivos (*)");

ImageSaving::ImageSaving(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_view(view), m_layer(layer), m_dialogs(dialogs) {}

bool ImageSaving::temImagem() {
    if (m_view.hasImage())
        return true;
    m_dialogs.message(m_janela, QMessageBox::Information, QStringLiteral("Atenção"),
                      QStringLiteral("Não há imagem aberta para salvar."));
    return false;
}

QString ImageSaving::escolherArquivo() {
    QString arquivo =
        m_dialogs.savePicture(m_janela, QStringLiteral("Salvar imagem"), m_view.FileName(), kFiltro);
    // The dialog's default extension: a name without one is a JPEG file.
    if (!arquivo.isEmpty() && QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QStringLiteral(".jpg");
    return arquivo;
}

bool ImageSaving::unirEGravar(const QString& arquivo) {
    emit gravando();
    const QImage antes = m_view.image();
    const std::vector<ItemData> itens = m_layer.items();
    try {
        BusyCursor ocupado;
        m_layer.MergeIntoImage(24);
        m_view.setSaveFileName(arquivo);
        m_view.SaveFile();
    } catch (const Error& e) {
        // Nothing was written: the picture and its annotations stay as they were, to try again.
        if (!itens.empty()) {
            m_view.setImage(antes);
            m_layer.ClearItems();
            m_layer.AddItems(itens);
        }
        m_dialogs.error(m_janela, e.message());
        return false;
    }
    m_view.Refresh();
    emit salvo();
    return true;
}

bool ImageSaving::JvXPButton2Click() {
    if (!temImagem())
        return false;
    if (!m_dialogs.ask(nullptr, QStringLiteral("Pergunta"), kPerguntaUnir))
        return false;
    if (m_view.FileName().isEmpty()) {
        m_dialogs.error(m_janela, QStringLiteral("A imagem não veio de um arquivo: use \"Salvar como...\"."));
        return false;
    }
    return unirEGravar(m_view.FileName());
}

bool ImageSaving::JvXPButton3Click() {
    if (!temImagem())
        return false;
    if (!m_dialogs.ask(nullptr, QStringLiteral("Pergunta"), kPerguntaUnir))
        return false;
    const QString arquivo = escolherArquivo();
    if (arquivo.isEmpty())
        return false;
    return unirEGravar(arquivo);
}

bool ImageSaving::JvXPButton4Click() {
    if (!temImagem())
        return false;
    if (!m_dialogs.ask(nullptr, QStringLiteral("Pergunta"), kPerguntaItens))
        return false;
    const QString arquivo = escolherArquivo();
    if (arquivo.isEmpty())
        return false;
    emit gravando();
    try {
        BusyCursor ocupado;
        m_layer.SaveAnnotationFile(arquivo + QStringLiteral(".tif"));
        m_view.setSaveFileName(arquivo);
        m_view.SaveFile();
    } catch (const Error& e) {
        m_dialogs.error(m_janela, e.message());
        return false;
    }
    emit salvo();
    return true;
}

} // namespace sorvan::editing
