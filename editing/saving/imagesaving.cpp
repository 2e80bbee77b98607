#include "editing/saving/imagesaving.h"

#include "editing/page/busycursor.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/imaging/edithistory.h"
#include "platform/imaging/imageview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace sorvan::editing {

namespace {
const QString kMergeQuestion =
    QStringLiteral("Essa operação irá unir permanentemente suas anotações a imagem.\r"
                   "Deseja continuar e salvar a imagem juntamente com suas alterações?");
const QString kItemsQuestion =
    QStringLiteral("Essa operação irá salvar separadamente suas anotações da imagem.\r"
                   "Deseja continuar e salvar a imagem separadamente de suas alterações?\r\r"
                   "Após salvar mantenha os dois arquivos na mesma pasta.");

QString failedWrite(const QString& file, const QString& why) {
    return QStringLiteral("Não foi possível gravar o arquivo %1: %2")
        .arg(QDir::toNativeSeparators(file), why);
}

// Renames `from` over `to`, replacing it in one step.
bool replace(const QString& from, const QString& to, QString* why = nullptr) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (why)
        *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// A second name for the file `file` (a hard link, or a copy where links are not offered), so that
// it can be put back after `file` was replaced.
bool keepAside(const QString& file, const QString& aside) {
    QFile::remove(aside);
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) == 0 ||
           QFile::copy(file, aside);
}

} // namespace

// A name beside `target` for a file on its way there, with the target's extension (the format of a
// picture follows it). Whatever is still under the name at the end is removed.
struct ImageSaving::TemporaryName {
    explicit TemporaryName(const QString& target) {
        static std::atomic<int> counter{0};
        const QFileInfo info(target);
        path = info.absolutePath() +
               QStringLiteral("/.%1.%2-%3.")
                   .arg(info.completeBaseName())
                   .arg(QCoreApplication::applicationPid())
                   .arg(++counter) +
               info.suffix();
    }
    ~TemporaryName() { QFile::remove(path); }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    QString path;
};

const QString ImageSaving::kFilter =
    QStringLiteral("Imagem JPEG (*.jpg *.jpeg);;Bitmap (*.bmp);;GIF (*.gif);;Todos os arquivos (*)");

ImageSaving::ImageSaving(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_view(view), m_layer(layer), m_dialogs(dialogs) {}

bool ImageSaving::hasPicture() {
    if (m_view.hasImage())
        return true;
    m_dialogs.message(m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
                      QStringLiteral("Não há imagem aberta para salvar."));
    return false;
}

QString ImageSaving::chooseFile() {
    QString file =
        m_dialogs.savePicture(m_window, QStringLiteral("Salvar imagem"), m_view.FileName(), kFilter);
    // The dialog's default extension: a name without one is a JPEG file.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".jpg");
    return file;
}

bool ImageSaving::mergeAndWrite(const QString& file) {
    emit writing();
    // Without a history the picture and the items are kept here, to put back on failure (holding the
    // picture makes the merge paint on a copy of it).
    const QImage before = m_history ? QImage() : m_view.image();
    const std::vector<ItemData> items = m_history ? std::vector<ItemData>() : m_layer.items();
    const int stepsBefore = m_history ? m_history->stack().index() : 0;
    try {
        BusyCursor busy;
        m_layer.MergeIntoImage(24);
        m_view.setSaveFileName(file);
        m_view.SaveFile();
    } catch (const Error& e) {
        // Nothing was written: the picture and its annotations go back as they were, to try again.
        if (m_history) {
            if (m_history->stack().index() > stepsBefore && m_history->canUndo()) {
                m_history->undo();
                m_history->discardRedo();
            }
        } else if (!items.empty()) {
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
    emit writing();
    try {
        BusyCursor busy;
        writePair(file);
    } catch (const Error& e) {
        m_dialogs.error(m_window, e.message());
        return false;
    }
    emit saved();
    return true;
}

void ImageSaving::writePair(const QString& file) {
    const QString companion = file + QStringLiteral(".tif");
    // Both files are written in full beside their targets first; only then are they put in place,
    // the picture first. A picture replaced is kept aside until its companion is in place too, so
    // that a failure at any step puts back the pair that was there before: a later opening never
    // pairs the old picture with new item positions, nor the reverse.
    const TemporaryName newPicture(file), newCompanion(companion), oldPicture(file);
    m_view.setSaveFileName(newPicture.path);
    try {
        m_view.SaveFile();
    } catch (...) {
        m_view.setSaveFileName(file);
        throw;
    }
    m_view.setSaveFileName(file);
    m_layer.SaveAnnotationFile(newCompanion.path);

    const bool hadPicture = QFileInfo::exists(file);
    if (hadPicture && !keepAside(file, oldPicture.path))
        throw Error(failedWrite(file, QStringLiteral("não foi possível guardar a imagem anterior.")));
    auto putBack = [&] {
        if (hadPicture)
            replace(oldPicture.path, file);
        else
            QFile::remove(file);
    };
    if (QString why; !replace(newPicture.path, file, &why)) {
        putBack();
        throw Error(failedWrite(file, why));
    }
    if (QString why; !replace(newCompanion.path, companion, &why)) {
        putBack();
        throw Error(failedWrite(companion, why));
    }
}

} // namespace sorvan::editing
