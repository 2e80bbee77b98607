#include "catalogue/session/examrefresh.h"

#include "catalogue/model/examcatalogue.h"
#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "platform/error.h"

namespace sorvan::catalogue {

ExamRefresh::ExamRefresh(ExamSession& session, ExamCatalogue& catalogue, std::function<bool()> idle,
                         QObject* parent)
    : QObject(parent), m_session(session), m_catalogue(catalogue), m_idle(std::move(idle)) {
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ExamRefresh::look);
    m_timer.start();
}

bool ExamRefresh::look() {
    data::TdmVelmoImage* dm = m_session.existingModule();
    // Nothing read yet (no exam, or a catalogue never read) gives nothing to compare with.
    if (!dm || !dm->isConnected() || m_catalogue.fingerprint().isNull() || (m_idle && !m_idle()))
        return false;
    const QString exam = dm->numExame();
    if (exam.isEmpty())
        return false;
    try {
        const QVariant now =
            dm->multiUseQuery(data::sql::imageFingerprint(exam)).value(0, QStringLiteral("IMAGENS"));
        if (now == m_catalogue.fingerprint())
            return false;
        m_catalogue.AtualizarCatalogo();
    } catch (const Error&) {
        // The database out of reach: the strip stays as it is, and the next look tries again; the user
        // hears of it at the next action of their own.
        return false;
    }
    emit refreshed();
    return true;
}

} // namespace sorvan::catalogue
