#include "data/db/dmvelmoimage.h"

#include "platform/dialogs/dialogs.h"

namespace sorvan::data {

TdmVelmoImage::TdmVelmoImage(VelmoSettings settings, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_dialogs(dialogs) {
    connectToDatabase();
}

TdmVelmoImage::~TdmVelmoImage() {
    disconnectFromDatabase();
}

namespace {

QString connectionLostText(const QString& message) {
    return QStringLiteral("A conexão com o banco de dados do laboratório foi perdida; a próxima operação "
                          "conectará de novo.\rMensagem: ") +
           message;
}

} // namespace

// Runs `action` on the attachment (attaching first when there is none). A connection-level error drops
// the attachment; when the attachment existed before this action, and `retryable` (if given) still
// holds, the action runs once more on a fresh attachment.
template <typename F> auto TdmVelmoImage::onConnection(F&& action, const bool* retryable) {
    const bool hadConnection = m_connection != nullptr;
    for (int attempt = 0;; ++attempt) {
        const bool existing = m_connection != nullptr;
        try {
            connectToDatabase();
            return action();
        } catch (const DatabaseError& e) {
            if (!e.connectionLost())
                throw;
            disconnectFromDatabase();
            if (!existing || attempt > 0 || (retryable && !*retryable))
                throw DatabaseError(hadConnection ? connectionLostText(e.message()) : e.message(), e.kind());
        }
    }
}

void TdmVelmoImage::connectToDatabase() {
    if (m_connection)
        return;
    if (const QString problem = m_settings.databasePathProblem(); !problem.isEmpty())
        throw DatabaseError(problem);
    // The database name is whatever the settings file holds at this moment.
    auto connection =
        std::make_unique<fb::Connection>(m_settings.caminhoBanco(), m_settings.usuario(), m_settings.senha());
    auto trVelmo = std::make_unique<fb::Transaction>(*connection);
    trVelmo->start();
    ++m_roundTrips.transactions;
    m_trMultiUso = std::make_unique<fb::Transaction>(*connection);
    m_trVelmo = std::move(trVelmo);
    m_connection = std::move(connection);
}

void TdmVelmoImage::disconnectFromDatabase() {
    // Transactions end before their connection.
    m_trMultiUso.reset();
    m_trVelmo.reset();
    m_connection.reset();
}

void TdmVelmoImage::prepareExamReads() noexcept {
    if (!m_connection)
        return;
    try {
        std::vector<Statement> reads = sql::imageListing(QString());
        reads.insert(reads.begin(), sql::ConsultaCabecalhoExame(QString()));
        fb::Transaction preparation(*m_connection);
        for (const Statement& read : reads)
            preparation.prepare(read);
    } catch (...) {
        // only a head start: the query itself meets the same fault and reports it
    }
}

void TdmVelmoImage::openHeader(const QString& exam) {
    closeHeader();
    connectToDatabase();
    // Exam numbers have at most kExamNumberLength characters; a longer text names no exam (and the database
    // would refuse to compare it with the column).
    if (exam.size() > kExamNumberLength) {
        emit headerChanged();
        return;
    }
    const ResultSet rows = onConnection([&] {
        ++m_roundTrips.statements;
        return m_trVelmo->query(sql::ConsultaCabecalhoExame(exam));
    });
    if (!rows.empty()) {
        ExamHeader h;
        h.numExame = rows.value(0, QStringLiteral("NUMEXAME")).toString();
        h.nome = rows.value(0, QStringLiteral("NOME")).toString();
        h.qtdPecas = rows.value(0, QStringLiteral("QTDPECAS")).toInt();
        h.estado = rows.value(0, QStringLiteral("ESTADO")).toString();
        m_header = h;
    }
    emit headerChanged();
}

void TdmVelmoImage::closeHeader() {
    if (!m_header)
        return;
    m_header.reset();
    emit headerChanged();
}

ResultSet TdmVelmoImage::mainQuery(const Statement& statement) {
    return onConnection([&] {
        ++m_roundTrips.statements;
        return m_trVelmo->query(statement);
    });
}

void TdmVelmoImage::commitMain() {
    if (!m_trVelmo)
        return;
    try {
        m_trVelmo->commit();
    } catch (const DatabaseError& e) {
        if (!e.connectionLost())
            throw;
        disconnectFromDatabase();
    }
}

ResultSet TdmVelmoImage::multiUseQuery(const Statement& statement) {
    return std::move(multiUseQuery(std::vector<Statement>{statement}).front());
}

std::vector<ResultSet> TdmVelmoImage::multiUseQuery(const std::vector<Statement>& statements) {
    std::vector<ResultSet> results;
    readTogether([&](const Query& query) {
        results.clear();
        for (const Statement& s : statements)
            results.push_back(query(s));
    });
    return results;
}

void TdmVelmoImage::readTogether(const std::function<void(const Query&)>& reads) {
    onConnection([&] {
        startMultiUse();
        try {
            reads([this](const Statement& s) { return runMultiUse(s); });
            m_trMultiUso->commit();
        } catch (...) {
            m_trMultiUso->rollback();
            throw;
        }
    });
}

void TdmVelmoImage::startMultiUse() {
    m_trMultiUso->commit();
    m_trMultiUso->start();
    ++m_roundTrips.transactions;
}

ResultSet TdmVelmoImage::runMultiUse(const Statement& statement) {
    ++m_roundTrips.statements;
    return m_trMultiUso->query(statement);
}

bool TdmVelmoImage::ExecutaSQL(const Statement& statement) {
    // Until its commit is sent, a write lost with its attachment was never applied (the server rolls
    // back what a lost attachment left open), so it may run again on a fresh attachment. A commit whose
    // answer was lost may have been applied: that write is not repeated.
    bool retryable = true;
    try {
        onConnection(
            [&] {
                retryable = true;
                startMultiUse();
                ++m_roundTrips.statements;
                m_trMultiUso->execute(statement);
                retryable = false;
                m_trMultiUso->commit();
            },
            &retryable);
        return true;
    } catch (const Error& e) {
        if (m_trMultiUso)
            m_trMultiUso->rollback();
        m_dialogs.message(nullptr, QMessageBox::Critical, QStringLiteral("Erro"),
                          QStringLiteral("Não foi possível executar o script:\r") + statement.display() +
                              QStringLiteral("\rMensagem: ") + e.message());
        return false;
    }
}

} // namespace sorvan::data
