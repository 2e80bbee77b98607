#include "catalogue/session/examrefresh.h"

#include "catalogue/model/examcatalogue.h"
#include "data/db/firebird.h"
#include "data/db/statements.h"
#include "platform/error.h"

#include <memory>

namespace sorvan::catalogue {

struct FingerprintLook::Attachment {
    data::fb::Connection connection;
    data::fb::Transaction transaction{connection};
    std::unique_ptr<data::fb::PreparedQuery> query;

    Attachment(const data::VelmoSettings& settings, int connectTimeoutSeconds)
        : connection(settings.caminhoBanco(), settings.usuario(), settings.senha(), connectTimeoutSeconds) {}
    ~Attachment() {
        query.reset();
        transaction.rollback();
    }
};

FingerprintLook::FingerprintLook(data::VelmoSettings settings, int connectTimeoutSeconds)
    : m_settings(std::move(settings)), m_connectTimeoutSeconds(connectTimeoutSeconds) {}

FingerprintLook::~FingerprintLook() = default;

void FingerprintLook::release() {
    m_attachment.reset();
}

QVariant FingerprintLook::read(const QString& exam) {
    try {
        if (!m_attachment)
            m_attachment = std::make_unique<Attachment>(m_settings, m_connectTimeoutSeconds);
        Attachment& a = *m_attachment;
        const data::Statement look = data::sql::imageFingerprint(exam);
        if (!a.query)
            a.query = std::make_unique<data::fb::PreparedQuery>(a.transaction, look.text);
        QVariant result = a.query->run(a.transaction, look.values).value(0, QStringLiteral("IMAGENS"));
        a.transaction.commit();
        return result;
    } catch (const data::DatabaseError& e) {
        if (e.connectionLost())
            m_attachment.reset();
        else if (m_attachment)
            m_attachment->transaction.rollback();
        throw;
    }
}

ExamRefresh::ExamRefresh(data::VelmoSettings settings, ExamCatalogue& catalogue, std::function<bool()> idle,
                         QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_catalogue(catalogue), m_idle(std::move(idle)) {
    // Each reading of the catalogue (an exam opened, a rebuild, a close) is what later looks compare with.
    connect(&m_catalogue, &ExamCatalogue::reloaded, this,
            [this] { setTarget(m_catalogue.examNumber(), m_catalogue.fingerprint()); });
    m_thread = std::thread([this] { watch(); });
}

ExamRefresh::~ExamRefresh() {
    stop();
}

void ExamRefresh::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ExamRefresh::setInterval(int ms) {
    {
        std::lock_guard lock(m_mutex);
        m_interval = std::chrono::milliseconds(ms);
    }
    m_wake.notify_all();
}

int ExamRefresh::interval() const {
    std::lock_guard lock(m_mutex);
    return int(m_interval.count());
}

void ExamRefresh::lookNow() {
    {
        std::lock_guard lock(m_mutex);
        m_lookNow = true;
    }
    m_wake.notify_all();
}

void ExamRefresh::setTarget(const QString& exam, const QVariant& fingerprint) {
    std::lock_guard lock(m_mutex);
    m_exam = fingerprint.isNull() ? QString() : exam;
    m_fingerprint = fingerprint;
}

void ExamRefresh::watch() {
    FingerprintLook look(m_settings, kConnectTimeoutSeconds);
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto due = std::chrono::steady_clock::now() + m_interval;
        m_wake.wait_until(lock, due,
                          [&] { return m_stopping || m_lookNow || std::chrono::steady_clock::now() >= due; });
        if (m_stopping)
            break;
        m_lookNow = false;
        if (m_exam.isEmpty()) {
            // No exam open: nothing to look at, and no attachment held for nothing.
            look.release();
            continue;
        }
        const QString exam = m_exam;
        const QVariant known = m_fingerprint;
        lock.unlock();
        QVariant now;
        try {
            now = look.read(exam);
        } catch (const Error&) {
            // The database out of reach, or the settings file unreadable for a moment: the strip stays
            // as it is and the next look tries again; the user hears of it at the next action of their
            // own.
        }
        ++m_looks;
        lock.lock();
        // Told only when the rows differ from the catalogue the window still shows.
        if (!now.isNull() && now != known && exam == m_exam && known == m_fingerprint) {
            ++m_reports;
            QMetaObject::invokeMethod(
                this, [this, exam, known] { changed(exam, known); }, Qt::QueuedConnection);
        }
    }
    lock.unlock();
    look.release();
}

void ExamRefresh::changed(const QString& exam, const QVariant& fingerprint) {
    // Read again meanwhile (the window's own filing, or a rebuild already done): nothing to do. Not idle
    // now (a dialog open, a filing under way): the next look tells again.
    if (m_catalogue.examNumber() != exam || m_catalogue.fingerprint() != fingerprint || (m_idle && !m_idle()))
        return;
    try {
        m_catalogue.AtualizarCatalogo();
    } catch (const Error&) {
        // The database out of reach: the strip stays as it is; the next look tries again.
        return;
    }
    emit refreshed();
}

} // namespace sorvan::catalogue
