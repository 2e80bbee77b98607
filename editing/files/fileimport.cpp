#include "editing/files/fileimport.h"

#include "platform/dialogs/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

namespace sorvan::editing {

namespace {

const QString kPictureFilter =
    QStringLiteral("Imagens (*.jpg *.jpeg *.bmp *.png *.gif *.tif *.tiff);;Todos os arquivos (*)");
const QString kQuestion =
    QStringLiteral("Deseja apagar as imagens originais que já foram inseridas no exame?");

// The folder of a chosen file as Velmo.ini keeps it: native separators and a final separator.
QString folderWithSeparator(const QString& file) {
    QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

} // namespace

FileImport::FileImport(data::VelmoSettings settings, Dialogs& dialogs, catalogue::FileIntoExam fileIntoExam,
                       QWidget* window)
    : m_settings(std::move(settings)), m_dialogs(dialogs), m_fileIntoExam(std::move(fileIntoExam)),
      m_window(window) {}

QString FileImport::question(int filed, int chosen) {
    if (filed == chosen)
        return kQuestion;
    return kQuestion +
           QStringLiteral(
               "\rForam inseridas %1 das %2 imagens escolhidas: só essas serão apagadas, as outras "
               "ficam onde estão.")
               .arg(filed)
               .arg(chosen);
}

FileImport::Result FileImport::buVelmoArquivoClick() {
    Result r;
    // An empty value leaves the dialog where it was.
    const QString startFolder = m_settings.localInserirArq();
    r.chosen = m_dialogs.openPictures(m_window, QStringLiteral("Inserir de Arquivo"), startFolder,
                                      kPictureFilter, true);
    if (r.chosen.isEmpty())
        return r;
    m_settings.setLocalInserirArq(folderWithSeparator(r.chosen.first()));
    if (const QString lost = m_settings.takeLostChoiceMessage(); !lost.isEmpty())
        m_dialogs.notice(m_window, lost);

    // Many files take a while (each is converted, and in the first variant each asks for its stage
    // and piece): a progress window keeps the main window painted and lets the user stop between
    // files.
    const int total = int(r.chosen.size());
    std::unique_ptr<QProgressDialog> progress;
    if (total > 1) {
        progress = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Parar"), 0, total, m_window);
        progress->setObjectName(QStringLiteral("progressoImportacao"));
        progress->setWindowTitle(QStringLiteral("Inserir de Arquivo"));
        progress->setAccessibleName(QStringLiteral("Inserção de imagens no exame"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setMinimumDuration(0);
        progress->show();
    }
    for (int i = 0; i < total; ++i) {
        const QString& file = r.chosen.at(i);
        if (progress) {
            if (progress->wasCanceled()) {
                r.stopped = true;
                break;
            }
            progress->setLabelText(QStringLiteral("Inserindo a imagem %1 de %2:\n%3")
                                       .arg(i + 1)
                                       .arg(total)
                                       .arg(QFileInfo(file).fileName()));
            progress->setValue(i);
        }
        // A file declined or not filed is passed over; the next one is filed.
        if (m_fileIntoExam(file, 0))
            r.filed.append(file);
    }
    if (progress) {
        progress->setValue(total);
        progress->close();
    }

    // Only what was filed can be deleted: a declined or failed file would otherwise be lost.
    if (r.filed.isEmpty())
        return r;
    if (!m_dialogs.ask(m_window, QStringLiteral("Pergunta"), question(int(r.filed.size()), total)))
        return r;
    for (const QString& file : std::as_const(r.filed)) {
        if (QFile::remove(file))
            r.deleted.append(file);
        else
            r.notDeleted.append(file);
    }
    if (!r.notDeleted.isEmpty()) {
        QStringList names;
        for (const QString& file : std::as_const(r.notDeleted))
            names.append(QDir::toNativeSeparators(file));
        m_dialogs.message(
            m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
            QStringLiteral("As imagens foram inseridas no exame, mas estes originais não puderam ser "
                           "apagados:\r%1")
                .arg(names.join(QLatin1Char('\r'))));
    }
    return r;
}

} // namespace sorvan::editing
