#pragma once

#include "catalogue/filing/imagefiling.h"

#include <QString>

class QWidget;

namespace sorvan {
class Dialogs;
}

namespace sorvan::catalogue {

// The program that filed: each tells the same results in its own words.
enum class FilingFront {
    Workstation,   // a filed image only rebuilds the strip; an image that could not be read or
                   // written is told with its reason; no open exam is told
    CameraProgram, // a filed capture is named in a notice; every other result says that the
                   // image was not saved
};

// Text shown when the workstation files without an open exam.
QString noExamText();
// The workstation's error when a picture could not be read, converted or written, with the reason.
QString notInsertedText(const QString& reason);
// The camera program's notice once a capture was saved as `fileName`, and its one message when it
// was not.
QString savedText(const QString& fileName);
QString notSavedText();

// The one place that turns a filing's result into what the user is told. `exam`: the exam number
// the camera program was given (named when there is no such exam). `parent` owns the workstation's
// warning about a missing exam; every other message has no owner.
void tellFilingResult(Dialogs& dialogs, const FilingResult& result, FilingFront front,
                      const QString& exam = {}, QWidget* parent = nullptr);

// Asked before a file the user named is replaced (a template, a target of the camera program's path
// mode): true to replace it.
bool confirmReplace(Dialogs& dialogs, QWidget* parent = nullptr);

} // namespace sorvan::catalogue
