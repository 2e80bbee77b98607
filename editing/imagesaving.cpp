/*
 * Saves the viewed picture in three ways. The first merges the annotation items into the pixels
 * and writes over the picture's own file. The second merges and writes to a chosen file. The third
 * writes the picture to a chosen file and keeps the items apart, in a file named after it with
 * ".tif" added. Each path checks for a picture and asks for confirmation. It emits writing() just
 * before writing and saved() after success; an Error is shown in a dialog and the handler returns
 * false.
 */
#include "editing/imagesaving.h"

#include "editing/busycursor.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/imaging/imageview.h"

#include <QFileInfo>

namespace sorvan::editing {

namespace {
const QString kMergeQuestion =
    QStringLiteral("Essa operação irá unir permanentemente suas anotações a imagem.\r"
                   "Deseja continuar e salvar a imagem juntamente com suas alterações?");
const QString kItemsQuestion =
    QStringLiteral("Essa operação irá salvar separadamente suas anotações da imagem.\r"
                   "Deseja continuar e salvar a imagem separadamente de suas alterações?\r\r"
                   "Após salvar mantenha os dois arquivos na mesma pasta.");
} // namespace

// Offered to the save dialog; the JPEG entry comes first.
const QString ImageSaving::kFilter =
    QStringLiteral("Imagem JPEG (*.jpg *.jpeg);;Bitmap (*.bmp);;GIF (*.gif);;Todos os arquivos (*)");

ImageSaving::ImageSaving(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_view(view), m_layer(layer), m_dialogs(dialogs) {}

bool ImageSaving::hasPicture() {
    if (m_view.hasImage())
        return true;
    m_dialogs.message(m_window, QMessageBox::Information, QStringLiteral("Atenção"),
                      QStringLiteral("Não há imagem aberta para salvar."));
    return false;
}

QString ImageSaving::chooseFile() {
    // The dialog starts at the picture's own file name. An empty result stays empty, and callers
    // treat it as nothing to save.
    QString file =
        m_dialogs.savePicture(m_window, QStringLiteral("Salvar imagem"), m_view.FileName(), kFilter);
    // The dialog's default extension: a name without one is a JPEG file.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".jpg");
    return file;
}

bool ImageSaving::mergeAndWrite(const QString& file) {
    emit writing();
    // The pixels and items are copied before the merge, so that a failed write can put both back.
    const QImage before = m_view.image();
    const std::vector<ItemData> items = m_layer.items();
    try {
        BusyCursor busy;
        m_layer.MergeIntoImage(24);
        m_view.setSaveFileName(file);
        m_view.SaveFile();
    } catch (const Error& e) {
        // Nothing was written: the picture and its annotations stay as they were, to try again.
        if (!items.empty()) {
            m_view.setImage(before);
            m_layer.ClearItems();
            m_layer.AddItems(items);
        }
        m_dialogs.error(m_window, e.message());
        return false;
    }
    m_view.Refresh();
    emit saved();
    return true;
}

bool ImageSaving::JvXPButton2Click() {
    if (!hasPicture())
        return false;
    if (!m_dialogs.ask(nullptr, QStringLiteral("Pergunta"), kMergeQuestion))
        return false;
    // Checked only after the user confirms. A picture with no file name has nowhere to be written
    // back to.
    if (m_view.FileName().isEmpty()) {
        m_dialogs.error(m_window, QStringLiteral("A imagem não veio de um arquivo: use \"Salvar como...\"."));
        return false;
    }
    return mergeAndWrite(m_view.FileName());
}

bool ImageSaving::JvXPButton3Click() {
    if (!hasPicture())
        return false;
    if (!m_dialogs.ask(nullptr, QStringLiteral("Pergunta"), kMergeQuestion))
        return false;
    const QString file = chooseFile();
    if (file.isEmpty())
        return false;
    return mergeAndWrite(file);
}

bool ImageSaving::JvXPButton4Click() {
    if (!hasPicture())
        return false;
    if (!m_dialogs.ask(nullptr, QStringLiteral("Pergunta"), kItemsQuestion))
        return false;
    const QString file = chooseFile();
    if (file.isEmpty())
        return false;
    // Emitted only once a picture exists, the user has confirmed and a file name is chosen.
    emit writing();
    try {
        BusyCursor busy;
        // The items file takes the chosen name plus ".tif", so "exame.jpg" also writes
        // "exame.jpg.tif". It is written before the picture.
        m_layer.SaveAnnotationFile(file + QStringLiteral(".tif"));
        m_view.setSaveFileName(file);
        m_view.SaveFile();
    } catch (const Error& e) {
        m_dialogs.error(m_window, e.message());
        return false;
    }
    emit saved();
    return true;
}

} // namespace sorvan::editing
