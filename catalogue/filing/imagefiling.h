#pragma once

#include "catalogue/chooser/fmmensagemescolher.h"
#include "data/settings/velmosettings.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace sorvan {
class Dialogs;
namespace data {
class TdmVelmoImage;
}
} // namespace sorvan

namespace sorvan::catalogue {

// Today's date; tests give a fixed one.
using Today = std::function<QDate()>;

// What became of one filing, in both programs.
struct FilingResult {
    enum class Outcome {
        Filed,       // file written and row registered
        Declined,    // the user closed the stage chooser without a choice; nothing was written
        WriteFailed, // the picture could not be read or its file written; no row
        // The row was not registered (ExecutaSQL told the user). The new file was removed, unless the
        // database could not be asked afterwards whether the row got in after all; then it was kept.
        RegistrationFailed,
        NoExam, // no exam is open (the header query holds no row); nothing was written
    };
    Outcome outcome = Outcome::Declined;
    QString storedName;    // as registered in IMAGEM ("2024\05\777A21.jpg")
    QString path;          // of the file on disk
    int order = 0;         // ORDEM of the row
    QString error;         // why the picture could not be read or its file written
    QStringList leftovers; // files without row passed over (left by interrupted filings), as paths
};

// The picture to file as a complete JPEG file, or nothing with the reason in `error`. Called once
// the exam and the stage are known, so a picture is never converted for a filing that stops.
using PictureContent = std::function<std::optional<QByteArray>(QString* error)>;

// The filing rules both programs share: counting, naming, storing and registering an image of the
// open exam (the exam whose row the data module's header query holds). Both programs file through
// fileIntoExam: the workstation converts any picture to JPEG (ImageInsertion), the camera program
// hands its capture over unchanged; each tells the result through tellFilingResult.
class ImageFiling {
public:
    ImageFiling(data::TdmVelmoImage& dm, data::VelmoSettings settings, Dialogs& dialogs, Today today = {});

    // The image root, "CaminhoImagens" of Velmo.ini, read afresh: a plain prefix, empty when missing.
    QString DiretorioImagens() const;
    // Images of one stage and piece of the open exam.
    int QtdImagens(const QString& stage, int piece) const;
    // Stored name of an image of the open exam. `boMes`: prefixed with this month's folder
    // "yyyy\MM\", which is then created under the image root.
    QString NomeImagem(const QString& stage, int piece, int order, bool boMes) const;

    // Stage and piece of the next filing: the chooser in the first product variant, reception and
    // piece 1 in the second. Nothing when the user closed the chooser without a choice.
    std::optional<StageChoice> chooseStage(bool bogUsaVelmo, QWidget* parent = nullptr) const;

    // Files `content` (a complete JPEG file) into the open exam under `choice`.
    //
    // Numbering starts at the count plus one and takes the first number that no row and no file
    // holds: it moves on while that order number is held by a row of the same exam, stage and piece,
    // the stored name is already registered by another row (piece 1 order 13 and piece 11 order 3
    // share a name), or a file of that name is already in the image tree. A file is never replaced,
    // so nothing is asked: a file without row written in the last minute is another workstation's
    // filing whose row is on its way; an older one was left by an interrupted filing and is reported
    // to the user (a notice naming each), never deleted. The file is created exclusively, so a file
    // another workstation creates at the same moment is never replaced either. When the row cannot
    // be registered the new file is removed, so no file is left without row; but when the connection
    // was lost while the row's commit was under way, the database is asked again whether the row got
    // in: if it did, the filing succeeded; if the database cannot be asked, the file is kept, so that
    // a row is never left without its file.
    //
    // The file carries the exam's identity (exam, stage, piece, order, when, where and by which program,
    // examidentity.h) as XMP, put into `content` as the file is written, for the number found.
    //
    // The numbering reads run in one transaction and the row is registered in one more; only a
    // file that another workstation creates at the same moment costs a new round of reads.
    FilingResult file(const StageChoice& choice, const QByteArray& content, QWidget* parent = nullptr);

    // The one filing call of both programs: an exam must be open (NoExam), the stage and piece
    // are asked (`chooseStage`, the chooser owned by `parent`) or are reception and piece 1
    // (Declined when the chooser was closed), then `content` gives the picture (WriteFailed with
    // its reason when it cannot) and it is filed as file() does.
    FilingResult fileIntoExam(bool askStage, const PictureContent& content, QWidget* parent = nullptr);

    // The moments of one filing at which a workstation can stop (power cut, killed program), each
    // leaving the laboratory in its own state: a free number found (nothing written), the file
    // written (no row yet: a leftover), the row registered (the user not told yet).
    enum class Step { Numbered, Written, Registered };
    // Called at each step with the result so far; the scale test stops a filer there to kill it.
    void setStepObserver(std::function<void(Step, const FilingResult&)> observer) {
        m_stepObserver = std::move(observer);
    }

private:
    QDate today() const;
    // The first number from `order` on that no row and no file holds, in one read transaction;
    // false after the limit of tries.
    bool findFreeNumber(const StageChoice& choice, int& attempts, FilingResult& r);
    void reportLeftovers(const QStringList& leftovers, QWidget* parent) const;
    void step(Step s, const FilingResult& r) const;

    data::TdmVelmoImage& m_dm;
    data::VelmoSettings m_settings;
    Dialogs& m_dialogs;
    Today m_today;
    std::function<void(Step, const FilingResult&)> m_stepObserver;
};

} // namespace sorvan::catalogue
