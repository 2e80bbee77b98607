#pragma once

#include <QString>
#include <functional>

namespace sorvan::catalogue {

// Files the picture at `source` into the open exam (InserirImagemEmExame): asks stage and piece,
// stores and registers it, rebuilds the strip, and tells the user itself why it did not. Returns
// whether the picture was filed. The main window hands the same callable to every way a picture
// enters the exam: the captures, the scanner, the file import and the templates. `pixelsPerMm` is the
// picture's scale when the one who hands it knows it (a capture from a calibrated device); 0 keeps
// the scale the file itself states, if any.
using FileIntoExam = std::function<bool(const QString& source, double pixelsPerMm)>;

} // namespace sorvan::catalogue
