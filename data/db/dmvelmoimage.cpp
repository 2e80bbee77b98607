#include "data/db/dmvelmoimage.h"

#include "platform/dialogs/dialogs.h"

namespace sorvan::data {

TdmVelmoImage::TdmVelmoImage(VelmoSettings settings, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_dialogs(dialogs) {
    conectar();
}

TdmVelmoImage::~TdmVelmoImage() {
    desconectar();
}

namespace {

QString textoConexaoPerdida(const QString& mensagem) {
    return QStringLiteral("A conexão com o banco de dados do laboratório foi perdida; a próxima operação "
                          "conectará de novo.\rMensagem: ") +
           mensagem;
}

} // namespace

// Runs `acao` on the attachment (attaching first when there is none). A connection-level error drops
// the attachment; when the attachment existed before this action, and `repetivel` (if given) still
// holds, the action runs once more on a fresh attachment.
template <typename F> auto TdmVelmoImage::naConexao(F&& acao, const bool* repetivel) {
    const bool tinhaConexao = m_connection != nullptr;
    for (int tentativa = 0;; ++tentativa) {
        const bool antiga = m_connection != nullptr;
        try {
            conectar();
            return acao();
        } catch (const DatabaseError& e) {
            if (!e.connectionLost())
                throw;
            desconectar();
            if (!antiga || tentativa > 0 || (repetivel && !*repetivel))
                throw DatabaseError(tinhaConexao ? textoConexaoPerdida(e.message()) : e.message(), e.kind());
        }
    }
}

void TdmVelmoImage::conectar() {
    if (m_connection)
        return;
    if (const QString problema = m_settings.problemaCaminhoBanco(); !problema.isEmpty())
        throw DatabaseError(problema);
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

void TdmVelmoImage::desconectar() {
    // Transactions end before their connection.
    m_trMultiUso.reset();
    m_trVelmo.reset();
    m_connection.reset();
}

void TdmVelmoImage::prepararLeiturasDoExame() noexcept {
    if (!m_connection)
        return;
    try {
        std::vector<Statement> leituras = sql::listagemImagens(QString());
        leituras.insert(leituras.begin(), sql::consultaCabecalhoExame(QString()));
        fb::Transaction preparo(*m_connection);
        for (const Statement& leitura : leituras)
            preparo.prepare(leitura);
    } catch (...) {
        // only a head start: the query itself meets the same fault and reports it
    }
}

void TdmVelmoImage::abrirCabecalho(const QString& exam) {
    fecharCabecalho();
    conectar();
    // Exam numbers have at most kExamNumberLength characters; a longer text names no exam (and the database
    // would refuse to compare it with the column).
    if (exam.size() > kExamNumberLength) {
        emit cabecalhoAlterado();
        return;
    }
    const ResultSet rows = naConexao([&] {
        ++m_roundTrips.statements;
        return m_trVelmo->query(sql::consultaCabecalhoExame(exam));
    });
    if (!rows.empty()) {
        ExamHeader h;
        h.numExame = rows.value(0, QStringLiteral("NUMEXAME")).toString();
        h.nome = rows.value(0, QStringLiteral("NOME")).toString();
        h.qtdPecas = rows.value(0, QStringLiteral("QTDPECAS")).toInt();
        h.estado = rows.value(0, QStringLiteral("ESTADO")).toString();
        m_header = h;
    }
    emit cabecalhoAlterado();
}

void TdmVelmoImage::fecharCabecalho() {
    if (!m_header)
        return;
    m_header.reset();
    emit cabecalhoAlterado();
}

ResultSet TdmVelmoImage::consultaPrincipal(const Statement& statement) {
    return naConexao([&] {
        ++m_roundTrips.statements;
        return m_trVelmo->query(statement);
    });
}

void TdmVelmoImage::commitPrincipal() {
    if (!m_trVelmo)
        return;
    try {
        m_trVelmo->commit();
    } catch (const DatabaseError& e) {
        if (!e.connectionLost())
            throw;
        desconectar();
    }
}

ResultSet TdmVelmoImage::consultaMultiUso(const Statement& statement) {
    return std::move(consultaMultiUso(std::vector<Statement>{statement}).front());
}

std::vector<ResultSet> TdmVelmoImage::consultaMultiUso(const std::vector<Statement>& statements) {
    std::vector<ResultSet> results;
    readTogether([&](const Query& query) {
        results.clear();
        for (const Statement& s : statements)
            results.push_back(query(s));
    });
    return results;
}

void TdmVelmoImage::readTogether(const std::function<void(const Query&)>& reads) {
    naConexao([&] {
        iniciarMultiUso();
        try {
            reads([this](const Statement& s) { return consultarMultiUso(s); });
            m_trMultiUso->commit();
        } catch (...) {
            m_trMultiUso->rollback();
            throw;
        }
    });
}

void TdmVelmoImage::iniciarMultiUso() {
    m_trMultiUso->commit();
    m_trMultiUso->start();
    ++m_roundTrips.transactions;
}

ResultSet TdmVelmoImage::consultarMultiUso(const Statement& statement) {
    ++m_roundTrips.statements;
    return m_trMultiUso->query(statement);
}

bool TdmVelmoImage::ExecutaSQL(const Statement& statement) {
    // Until its commit is sent, a write lost with its attachment was never applied (the server rolls
    // back what a lost attachment left open), so it may run again on a fresh attachment. A commit whose
    // answer was lost may have been applied: that write is not repeated.
    bool repetivel = true;
    try {
        naConexao(
            [&] {
                repetivel = true;
                iniciarMultiUso();
                ++m_roundTrips.statements;
                m_trMultiUso->execute(statement);
                repetivel = false;
                m_trMultiUso->commit();
            },
            &repetivel);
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
