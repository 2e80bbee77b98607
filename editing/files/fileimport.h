#pragma once

#include "catalogue/filing/fileintoexam.h"
#include "data/settings/velmosettings.h"

#include <QStringList>

class QWidget;

namespace sorvan {
class Dialogs;
}

namespace sorvan::editing {

// "Inserir de Arquivo" (buVelmoArquivoClick): picture files chosen in the open-picture dialog are
// filed into the open exam one by one, in the dialog's order, through the filing routine; the folder
// is remembered in Velmo.ini ([Captura] LocalInserirArq) for the next import; then the user may
// delete the originals. Only files that were actually filed are ever deleted: a file the user
// declined, or that could not be filed, stays where it is.
class FileImport {
public:
    // `fileIntoExam` is InserirImagemEmExame: files one picture, tells the user itself why it did not, and
    // returns whether it filed it. `window` owns the dialogs (the main window).
    FileImport(data::VelmoSettings settings, Dialogs& dialogs, catalogue::FileIntoExam fileIntoExam,
               QWidget* window = nullptr);

    struct Result {
        QStringList chosen;     // as the dialog gave them; empty when cancelled
        QStringList filed;      // filed into the exam
        QStringList deleted;    // originals deleted at the user's word
        QStringList notDeleted; // originals that could not be deleted
        bool stopped = false;   // the user stopped before every file was filed
    };
    Result buVelmoArquivoClick();

    // The question asked after the filings. `filed` of `chosen` files were filed; when some
    // were not, the question says that only those filed are deleted.
    static QString question(int filed, int chosen);

private:
    data::VelmoSettings m_settings;
    Dialogs& m_dialogs;
    catalogue::FileIntoExam m_fileIntoExam;
    QWidget* m_window;
};

} // namespace sorvan::editing
