#include "editing/fileimport.h"

#include "platform/dialogs/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

namespace sorvan::editing {

namespace {

const QString kFiltroImagens =
    QStringLiteral("Imagens (*.jpg *.jpeg *.bmp *.png *.gif *.tif *.tiff);;Todos os arquivos (*)");
const QString kPergunta =
    QStringLiteral("Deseja apagar as imagens originais que já foram inseridas no exame?");

// The folder of a chosen file as Velmo.ini keeps it: native separators and a final separator.
QString pastaComSeparador(const QString& arquivo) {
    QString pasta = QDir::toNativeSeparators(QFileInfo(arquivo).absolutePath());
    if (!pasta.endsWith(QDir::separator()))
        pasta += QDir::separator();
    return pasta;
}

} // namespace

FileImport::FileImport(data::VelmoSettings settings, Dialogs& dialogs,
                       std::function<bool(const QString&)> inserir, QWidget* janela)
    : m_settings(std::move(settings)), m_dialogs(dialogs), m_inserir(std::move(inserir)), m_janela(janela) {}

QString FileImport::pergunta(int inseridos, int escolhidos) {
    if (inseridos == escolhidos)
        return kPergunta;
    return kPergunta +
           QStringLiteral(
               "\rForam inseridas %1 das %2 imagens escolhidas: só essas serão apagadas, as outras "
               "ficam onde estão.")
               .arg(inseridos)
               .arg(escolhidos);
}

FileImport::Result FileImport::buVelmoArquivoClick() {
    Result r;
    // An empty value leaves the dialog where it was.
    const QString inicio = m_settings.localInserirArq();
    r.escolhidos =
        m_dialogs.openPictures(m_janela, QStringLiteral("Inserir de Arquivo"), inicio, kFiltroImagens, true);
    if (r.escolhidos.isEmpty())
        return r;
    m_settings.setLocalInserirArq(pastaComSeparador(r.escolhidos.first()));

    // Many files take a while (each is converted, and in the first variant each asks for its stage
    // and piece): a progress window keeps the main window painted and lets the user stop between
    // files.
    const int total = int(r.escolhidos.size());
    std::unique_ptr<QProgressDialog> progresso;
    if (total > 1) {
        progresso = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Parar"), 0, total, m_janela);
        progresso->setObjectName(QStringLiteral("progressoImportacao"));
        progresso->setWindowTitle(QStringLiteral("Inserir de Arquivo"));
        progresso->setAccessibleName(QStringLiteral("Inserção de imagens no exame"));
        progresso->setWindowModality(Qt::WindowModal);
        progresso->setAutoClose(false);
        progresso->setAutoReset(false);
        progresso->setMinimumDuration(0);
        progresso->show();
    }
    for (int i = 0; i < total; ++i) {
        const QString& arquivo = r.escolhidos.at(i);
        if (progresso) {
            if (progresso->wasCanceled()) {
                r.interrompido = true;
                break;
            }
            progresso->setLabelText(QStringLiteral("Inserindo a imagem %1 de %2:\n%3")
                                        .arg(i + 1)
                                        .arg(total)
                                        .arg(QFileInfo(arquivo).fileName()));
            progresso->setValue(i);
        }
        // A file declined or not filed is passed over; the next one is filed.
        if (m_inserir(arquivo))
            r.inseridos.append(arquivo);
    }
    if (progresso) {
        progresso->setValue(total);
        progresso->close();
    }

    // Only what was filed can be deleted: a declined or failed file would otherwise be lost.
    if (r.inseridos.isEmpty())
        return r;
    if (!m_dialogs.ask(m_janela, QStringLiteral("Pergunta"), pergunta(int(r.inseridos.size()), total)))
        return r;
    for (const QString& arquivo : std::as_const(r.inseridos)) {
        if (QFile::remove(arquivo))
            r.apagados.append(arquivo);
        else
            r.naoApagados.append(arquivo);
    }
    if (!r.naoApagados.isEmpty()) {
        QStringList nomes;
        for (const QString& arquivo : std::as_const(r.naoApagados))
            nomes.append(QDir::toNativeSeparators(arquivo));
        m_dialogs.message(
            m_janela, QMessageBox::Warning, QStringLiteral("Atenção"),
            QStringLiteral("As imagens foram inseridas no exame, mas estes originais não puderam ser "
                           "apagados:\r%1")
                .arg(nomes.join(QLatin1Char('\r'))));
    }
    return r;
}

} // namespace sorvan::editing
