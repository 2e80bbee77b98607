#include "catalogue/filing/imagefiling.h"

#include "catalogue/filing/examidentity.h"
#include "catalogue/filing/names.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/stages.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/jpeg/jpeg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace sorvan::catalogue {

namespace {

// A guard against a runaway search for a free number (a corrupt table, a folder full of leftovers).
constexpr int kMaxAttempts = 10000;

// A file without row that was written this recently is taken for another workstation's filing whose
// row is about to be registered, not for a leftover: it is passed over, never offered for replacing.
constexpr qint64 kFilingInProgressSeconds = 60;

bool filingInProgress(const QString& path) {
    return QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < kFilingInProgressSeconds;
}

enum class Creation { Created, Exists, Failed };

// Creates the file only if nothing is there yet, and writes it whole (its parts one after the other);
// a partial file is removed.
Creation createExclusive(const QString& path, const std::vector<QByteArrayView>& content, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(path))
            return Creation::Exists;
        *error = f.errorString();
        return Creation::Failed;
    }
    const bool written = std::all_of(content.begin(), content.end(), [&](QByteArrayView part) {
        return f.write(part.data(), part.size()) == part.size();
    });
    if (!written || !f.flush()) {
        *error = f.errorString();
        f.close();
        f.remove();
        return Creation::Failed;
    }
    f.close();
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        f.remove();
        return Creation::Failed;
    }
    return Creation::Created;
}

} // namespace

ImageFiling::ImageFiling(data::TdmVelmoImage& dm, data::VelmoSettings settings, Dialogs& dialogs, Today today)
    : m_dm(dm), m_settings(std::move(settings)), m_dialogs(dialogs), m_today(std::move(today)) {}

QDate ImageFiling::today() const {
    return m_today ? m_today() : QDate::currentDate();
}

QString ImageFiling::DiretorioImagens() const {
    return m_settings.caminhoImagens();
}

int ImageFiling::QtdImagens(const QString& stage, int piece) const {
    return m_dm.multiUseQuery(data::sql::QtdImagens(stage, m_dm.numExame(), piece))
        .value(0, QStringLiteral("QTD"))
        .toInt();
}

QString ImageFiling::NomeImagem(const QString& stage, int piece, int order, bool boMes) const {
    if (!boMes)
        return imageFileName(m_dm.numExame(), stage, piece, order);
    return storedNameThisMonth(DiretorioImagens(), m_dm.numExame(), stage, piece, order, today());
}

std::optional<StageChoice> ImageFiling::chooseStage(bool bogUsaVelmo, QWidget* parent) const {
    if (!bogUsaVelmo)
        return StageChoice{QStringLiteral("R"), 1};
    const auto& header = m_dm.quDadosGerais();
    StageChoice choice = chooseStageAndPiece(m_dialogs, header ? *header : data::ExamHeader{}, parent);
    if (choice.stage.isEmpty())
        return std::nullopt;
    return choice;
}

bool ImageFiling::findFreeNumber(const StageChoice& choice, int& attempts, FilingResult& r) {
    const QString exam = m_dm.numExame();
    const QString root = DiretorioImagens();
    // Reception images are identified by the database's own id; their file number is only a name.
    const bool reception = data::stageForLetter(choice.stage).letter == QLatin1String("R");
    const int start = r.order; // 0: the count gives the first number
    const int attemptsBefore = attempts;
    bool found = false;
    QStringList leftovers;
    m_dm.readTogether([&](const data::TdmVelmoImage::Query& query) {
        // Run whole again on a fresh connection when the connection was lost on the way.
        found = false;
        leftovers.clear();
        attempts = attemptsBefore;
        const auto count = [&](const data::Statement& s) {
            return query(s).value(0, QStringLiteral("QTD")).toInt();
        };
        r.order = start > 0 ? start : count(data::sql::QtdImagens(choice.stage, exam, choice.piece)) + 1;
        for (;; ++attempts, ++r.order) {
            if (attempts == kMaxAttempts)
                return;
            if (!reception && count(data::sql::orderTaken(choice.stage, exam, choice.piece, r.order)) > 0)
                continue;
            r.storedName = NomeImagem(choice.stage, choice.piece, r.order, true);
            if (count(data::sql::nameRegistered(r.storedName)) > 0)
                continue;
            r.path = diskPath(root + r.storedName);
            // A file without row is never replaced: one written in the last minute is another
            // workstation's filing whose row is on its way; an older one was left by a filing that
            // was interrupted, and is kept for the user to look at.
            if (QFileInfo::exists(r.path)) {
                if (!filingInProgress(r.path))
                    leftovers << r.path;
                continue;
            }
            found = true;
            return;
        }
    });
    r.leftovers << leftovers;
    return found;
}

FilingResult ImageFiling::file(const StageChoice& choice, const QByteArray& content, QWidget* parent) {
    using Outcome = FilingResult::Outcome;
    FilingResult r;
    if (!m_dm.quDadosGerais()) {
        r.outcome = Outcome::NoExam;
        return r;
    }
    const QString exam = m_dm.numExame();
    QDir().mkpath(diskPath(DiretorioImagens()));

    for (int attempts = 0;; ++attempts, ++r.order) {
        if (!findFreeNumber(choice, attempts, r)) {
            r.outcome = Outcome::WriteFailed;
            r.error = QStringLiteral("Nenhum número livre para a imagem.");
            reportLeftovers(r.leftovers, parent);
            return r;
        }
        step(Step::Numbered, r);
        // The exam's identity goes inside the picture as it is written, with the number just found.
        JpegWithXmp identified;
        try {
            identified = withXmpPacket(
                content, examIdentityXmp(identityFiledNow(exam, data::stageForLetter(choice.stage).letter,
                                                          choice.piece, r.order)));
        } catch (const Error& e) {
            r.outcome = Outcome::WriteFailed;
            r.error = e.message();
            reportLeftovers(r.leftovers, parent);
            return r;
        }
        const Creation creation = createExclusive(r.path, identified.parts, &r.error);
        if (creation == Creation::Created)
            break;
        if (creation == Creation::Failed) {
            r.outcome = Outcome::WriteFailed;
            reportLeftovers(r.leftovers, parent);
            return r;
        }
        // Created elsewhere at this very moment: the next number.
    }
    step(Step::Written, r);

    if (!m_dm.ExecutaSQL(data::sql::insertImage(choice.stage, exam, choice.piece, r.storedName, r.order))) {
        // A commit whose answer was lost with the connection may have registered the row all the
        // same: the file goes only when the database says no row holds it. If that cannot be asked,
        // the file stays (a file without row is found and named later; a row without its file would
        // be an image lost).
        std::optional<bool> registered;
        try {
            registered = m_dm.multiUseQuery(data::sql::nameRegistered(r.storedName))
                             .value(0, QStringLiteral("QTD"))
                             .toInt() > 0;
        } catch (const Error&) {
        }
        if (registered == false)
            QFile::remove(r.path);
        r.outcome = registered == true ? Outcome::Filed : Outcome::RegistrationFailed;
        reportLeftovers(r.leftovers, parent);
        return r;
    }
    r.outcome = Outcome::Filed;
    step(Step::Registered, r);
    reportLeftovers(r.leftovers, parent);
    return r;
}

void ImageFiling::step(Step s, const FilingResult& r) const {
    if (m_stepObserver)
        m_stepObserver(s, r);
}

FilingResult ImageFiling::fileIntoExam(bool askStage, const PictureContent& content, QWidget* parent) {
    FilingResult r;
    if (!m_dm.quDadosGerais()) {
        r.outcome = FilingResult::Outcome::NoExam;
        return r;
    }
    const auto choice = chooseStage(askStage, parent);
    if (!choice)
        return r; // Declined
    const auto jpeg = content(&r.error);
    if (!jpeg) {
        r.outcome = FilingResult::Outcome::WriteFailed;
        return r;
    }
    return file(*choice, *jpeg, nullptr);
}

void ImageFiling::reportLeftovers(const QStringList& leftovers, QWidget* parent) const {
    if (leftovers.isEmpty())
        return;
    QStringList names;
    for (const QString& s : leftovers)
        names << QDir::toNativeSeparators(s);
    m_dialogs.message(parent, QMessageBox::Warning, QStringLiteral("Atenção"),
                      QStringLiteral("Há na pasta de imagens arquivos que nenhuma imagem do exame registra, "
                                     "deixados por um arquivamento interrompido. Eles foram mantidos e a "
                                     "imagem recebeu o próximo número livre:\r%1\rVerifique esses arquivos e "
                                     "apague-os se não forem necessários.")
                          .arg(names.join(QLatin1Char('\r'))));
}

} // namespace sorvan::catalogue
