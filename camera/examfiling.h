#pragma once

#include <QString>

namespace sorvan::camera {

// What became of a capture handed to the exam.
enum class FilingOutcome {
    Filed,         // the image is in the exam: its file under the image root and its row in the stage's table
    Declined,      // the user closed the chooser without a choice: nothing was written
    ExamNotFound,  // there is no exam with that number: nothing was written
    CopyFailed,    // the capture could not be copied into the image tree: no row was written
    NotRegistered, // the row could not be written: the data module has already shown the database's
                   // message, and the copied file was removed again
};

struct FilingResult {
    FilingOutcome outcome = FilingOutcome::Declined;
    // Filed: the image's full path as joined from the image root and the stored name
    // ("…\2024\05\777A21.jpg", backslashes kept); the window names its file in the success message.
    QString target;
};

// Files one capture of the camera program into an exam, with the counting, naming, storing and
// registering rules the workstation uses. The camera window calls it once per capture in exam mode
// and tells the user the outcome ("Imagem … salvo com sucesso.", "Não foi possível salvar a imagem no
// Velmo.", the missing exam). The filing itself asks only its own question, through the dialog
// seam: stage and piece (the chooser). It never replaces a file in the image tree, so it asks
// nothing about one; apart from the data module's own report of a failed insert it shows only the
// notice naming files without row that an interrupted filing left in the way.
class ExamFiling {
public:
    virtual ~ExamFiling();

    // examNumber: the exam number as given on the command line (trimmed, otherwise unchanged).
    // capturedJpeg: the hand-back JPEG "Capturadas\captura.jpg" joined to the program folder,
    // backslashes kept; every backslash becomes "/" only when the file system is touched. It is
    // copied unchanged and never over an existing file.
    // chooseStage: true asks stage and piece through the chooser; false files into stage "R",
    // piece 1 (the second product variant).
    //
    // The exam header is read again at every call; the data module and its connection are created
    // on first need, and a module whose creation failed is created anew next time; a connection
    // lost since the last capture is replaced (see TdmVelmoImage). When the
    // database cannot be reached or a reading statement fails, this throws sorvan::Error before
    // anything was copied: the window shows the message in an "Erro" box and stays open, so the
    // next capture tries again.
    virtual FilingResult fileCapture(const QString& examNumber, const QString& capturedJpeg,
                                     bool chooseStage) = 0;
};

} // namespace sorvan::camera
