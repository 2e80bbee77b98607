/*
 * Holds the user-facing texts of image filing and turns a FilingResult into what the front that
 * filed is told. tellFilingResult dispatches to one of two switches, one per FilingFront. The
 * workstation stays silent on a filed, declined or unregistered image, while the camera program
 * gets a message for every outcome.
 */
#include "catalogue/filing/messages.h"

#include "catalogue/filing/names.h"
#include "platform/dialogs/dialogs.h"

namespace sorvan::catalogue {

QString noExamText() {
    return QStringLiteral("Não há exame aberto. Abra um exame antes de inserir imagens.");
}

QString notInsertedText(const QString& reason) {
    // The reason follows the fixed sentence after a carriage return.
    return QStringLiteral("Não foi possível fazer inserir a imagem selecionada.\r") + reason;
}

QString savedText(const QString& fileName) {
    return QStringLiteral("Imagem ") + fileName + QStringLiteral(" salvo com sucesso.");
}

QString notSavedText() {
    return QStringLiteral("Não foi possível salvar a imagem no Velmo.");
}

namespace {

void tellWorkstation(Dialogs& dialogs, const FilingResult& r, QWidget* parent) {
    using Outcome = FilingResult::Outcome;
    switch (r.outcome) {
    case Outcome::WriteFailed:
        // Errors have no owner window; only the missing-exam warning is owned by parent.
        dialogs.message(nullptr, QMessageBox::Critical, QStringLiteral("Erro"), notInsertedText(r.error));
        return;
    case Outcome::NoExam:
        dialogs.message(parent, QMessageBox::Warning, QStringLiteral("Atenção"), noExamText());
        return;
    case Outcome::Filed:              // the strip shows it
    case Outcome::Declined:           // the user's own choice
    case Outcome::RegistrationFailed: // ExecutaSQL told the database's message
        return;
    }
}

void tellCameraProgram(Dialogs& dialogs, const FilingResult& r, const QString& exam) {
    using Outcome = FilingResult::Outcome;
    switch (r.outcome) {
    case Outcome::Filed:
        // The notice names only the file part of the stored name: "2024\05\777A21.jpg" shows as
        // "777A21.jpg".
        dialogs.notice(nullptr, savedText(fileNameOf(r.storedName)));
        return;
    case Outcome::NoExam:
        dialogs.error(nullptr,
                      QStringLiteral("O exame %1 não foi encontrado. A imagem não foi salva.").arg(exam));
        return;
    case Outcome::Declined:
        dialogs.message(nullptr, QMessageBox::Warning, QStringLiteral("Atenção"),
                        QStringLiteral("Nenhuma etapa foi escolhida: a imagem não foi salva no Velmo."));
        return;
    case Outcome::WriteFailed:
    // A failure to write and a failure to register get the same message, with no reason passed on.
    case Outcome::RegistrationFailed:
        dialogs.error(nullptr, notSavedText());
        return;
    }
}

} // namespace

void tellFilingResult(Dialogs& dialogs, const FilingResult& result, FilingFront front, const QString& exam,
                      QWidget* parent) {
    // Any front other than Workstation is told as the camera program.
    if (front == FilingFront::Workstation)
        tellWorkstation(dialogs, result, parent);
    else
        tellCameraProgram(dialogs, result, exam);
}

bool confirmReplace(Dialogs& dialogs, QWidget* parent) {
    return dialogs.ask(parent, QStringLiteral("Substituir"),
                       QStringLiteral("Arquivo já existe. Deseja substituir?"));
}

} // namespace sorvan::catalogue
