#pragma once

#include "catalogue/filing/imagefiling.h"

#include <QString>

namespace sorvan::camera {

// Files one capture of the camera program into an exam, with the counting, naming, storing and
// registering rules the workstation uses. The camera window calls it once per capture in exam mode
// and tells the user the result through tellFilingResult ("Imagem … salvo com sucesso.", "Não foi
// possível salvar a imagem no Velmo.", the missing exam). The filing itself asks only its own question,
// through the dialog seam: stage and piece (the chooser). It never replaces a file in the image tree, so it
// asks nothing about one; apart from the data module's own report of a failed insert it shows only the notice
// naming files without row that an interrupted filing left in the way.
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
    virtual catalogue::FilingResult fileCapture(const QString& examNumber, const QString& capturedJpeg,
                                                bool chooseStage) = 0;
};

} // namespace sorvan::camera
