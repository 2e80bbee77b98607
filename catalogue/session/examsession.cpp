#include "catalogue/session/examsession.h"

#include "data/db/dmvelmoimage.h"
#include "platform/error.h"

namespace sorvan::catalogue {

ExamSession::ExamSession(data::VelmoSettings settings, Dialogs& dialogs, ConnectionMessage message,
                         QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_dialogs(dialogs), m_message(message) {}

ExamSession::~ExamSession() = default;

data::TdmVelmoImage& ExamSession::module() {
    try {
        if (!m_dm) {
            m_dm = std::make_unique<data::TdmVelmoImage>(m_settings, m_dialogs);
            connect(m_dm.get(), &data::TdmVelmoImage::cabecalhoAlterado, this, &ExamSession::headerChanged);
        }
        m_dm->conectar();
    } catch (const Error& e) {
        const QString caminho = m_settings.caminhoBanco();
        if (m_message == ConnectionMessage::AsGiven || caminho.isEmpty())
            throw;
        throw Error(
            QStringLiteral("Não foi possível conectar ao banco de dados do laboratório (%1).\rMensagem: %2")
                .arg(caminho, e.message()));
    }
    return *m_dm;
}

QString ExamSession::examNumber() const {
    return m_dm ? m_dm->numExame() : QString();
}

void ExamSession::release() {
    m_dm.reset(); // disconnects
}

} // namespace sorvan::catalogue
