#include "catalogue/session/examsession.h"

#include "data/db/dmvelmoimage.h"
#include "platform/error.h"

#include <functional>

namespace sorvan::catalogue {

ExamSession::ExamSession(data::VelmoSettings settings, Dialogs& dialogs, ConnectionMessage message,
                         QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_dialogs(dialogs), m_message(message) {}

ExamSession::~ExamSession() {
    release();
}

namespace {

// Runs its action when it goes out of scope, whichever way.
struct OnExit {
    std::function<void()> action;
    ~OnExit() { action(); }
};

} // namespace

void ExamSession::attachAhead() {
    if (m_dm || m_ahead.valid())
        return;
    const int attempt = ++m_aheadAttempt;
    m_aheadDone = false;
    m_ahead = std::async(
        std::launch::async, [this, attempt, settings = m_settings, &dialogs = m_dialogs, home = thread()] {
            // Told on this object's thread once the work below is over, made or failed. The session outlives
            // this work (release() waits for it); a call still queued when it goes is dropped with it.
            OnExit done{[this, attempt] {
                QMetaObject::invokeMethod(
                    this, [this, attempt] { tellAttachedAhead(attempt); }, Qt::QueuedConnection);
            }};
            auto dm = std::make_unique<data::TdmVelmoImage>(settings, dialogs);
            // The statements that open the exam are compiled here too, off the thread that shows it.
            dm->prepareExamReads();
            dm->moveToThread(home);
            return dm;
        });
}

void ExamSession::tellAttachedAhead(int attempt) {
    if (attempt != m_aheadAttempt)
        return; // an earlier attachment, let go since
    m_aheadDone = true;
    emit attachmentAheadDone();
}

bool ExamSession::attaching() const {
    return !m_dm && m_ahead.valid() && !m_aheadDone;
}

data::TdmVelmoImage& ExamSession::module() {
    try {
        if (!m_dm) {
            m_dm = m_ahead.valid() ? m_ahead.get()
                                   : std::make_unique<data::TdmVelmoImage>(m_settings, m_dialogs);
            connect(m_dm.get(), &data::TdmVelmoImage::headerChanged, this, &ExamSession::headerChanged);
        }
        m_dm->connectToDatabase();
    } catch (const Error& e) {
        const QString path = m_settings.caminhoBanco();
        if (m_message == ConnectionMessage::AsGiven || path.isEmpty())
            throw;
        throw Error(
            QStringLiteral("Não foi possível conectar ao banco de dados do laboratório (%1).\rMensagem: %2")
                .arg(path, e.message()));
    }
    return *m_dm;
}

QString ExamSession::examNumber() const {
    return m_dm ? m_dm->numExame() : QString();
}

void ExamSession::release() {
    m_dm.reset(); // disconnects
    if (m_ahead.valid()) {
        // Never taken over: waited for and let go here, while the engine is still up.
        try {
            m_ahead.get();
        } catch (...) {
            // nobody asked for it: its failure concerns no one
        }
    }
}

} // namespace sorvan::catalogue
