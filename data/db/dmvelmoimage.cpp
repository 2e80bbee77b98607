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

void TdmVelmoImage::conectar() {
    if (m_connection)
        return;
    // The database name is whatever the settings file holds at this moment.
    auto connection =
        std::make_unique<fb::Connection>(m_settings.caminhoBanco(), m_settings.usuario(), m_settings.senha());
    auto trVelmo = std::make_unique<fb::Transaction>(*connection);
    trVelmo->start();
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

void TdmVelmoImage::abrirCabecalho(const QString& exam) {
    fecharCabecalho();
    conectar();
    // Exam numbers have at most 14 characters; a longer text names no exam (and the database would
    // refuse to compare it with the column).
    if (exam.size() > kExamNumberLength) {
        emit cabecalhoAlterado();
        return;
    }
    const ResultSet rows = m_trVelmo->query(sql::consultaCabecalhoExame(exam));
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
    conectar();
    return m_trVelmo->query(statement);
}

void TdmVelmoImage::commitPrincipal() {
    if (m_trVelmo)
        m_trVelmo->commit();
}

ResultSet TdmVelmoImage::consultaMultiUso(const Statement& statement) {
    return std::move(consultaMultiUso(std::vector<Statement>{statement}).front());
}

std::vector<ResultSet> TdmVelmoImage::consultaMultiUso(const std::vector<Statement>& statements) {
    conectar();
    m_trMultiUso->commit();
    m_trMultiUso->start();
    std::vector<ResultSet> results;
    try {
        for (const Statement& s : statements)
            results.push_back(m_trMultiUso->query(s));
        m_trMultiUso->commit();
    } catch (...) {
        m_trMultiUso->rollback();
        throw;
    }
    return results;
}

bool TdmVelmoImage::ExecutaSQL(const Statement& statement) {
    try {
        conectar();
        m_trMultiUso->commit();
        m_trMultiUso->start();
        m_trMultiUso->execute(statement);
        m_trMultiUso->commit();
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
