#pragma once

#include "data/db/firebird.h"
#include "data/db/statements.h"
#include "data/settings/velmosettings.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace sorvan {
class Dialogs;
}

namespace sorvan::data {

// Length of Velmo's exam numbers (EXAMES.NUMEXAME).
inline constexpr int kExamNumberLength = 14;
// Length of Velmo's patient names (the exam list's "Paciente" column).
inline constexpr int kPatientNameLength = 50;

// The row of the exam header query: the open exam of a program.
struct ExamHeader {
    QString numExame;
    QString nome;
    int qtdPecas = 0; // 0 when the request gives none
    QString estado;
};

// The data module of each program: the connection to the laboratory database, the main transaction
// that holds the open exam's header row, the general-purpose transaction for each count, listing and
// write, and ExecutaSQL, through which every write goes.
//
// A lost attachment (network down, server shut down or restarted, attachment killed) is never kept:
// the error that reveals it drops the attachment, and the next database action attaches anew. An
// action that meets the loss on an attachment made before it runs once more on a fresh one, so the
// first action after a server restart simply works; a write is repeated only when its commit was not
// yet sent, so a row is never written twice. The header row read last stays in memory meanwhile.
class TdmVelmoImage : public QObject {
    Q_OBJECT
public:
    // Creating the module connects (reading Velmo.ini first) and starts the main transaction.
    // Throws DatabaseError when the database cannot be reached.
    TdmVelmoImage(VelmoSettings settings, Dialogs& dialogs, QObject* parent = nullptr);
    ~TdmVelmoImage() override;

    bool isConnected() const { return m_connection != nullptr; }
    // Reads "CaminhoBanco" (and the credentials) afresh and attaches; does nothing when connected.
    // A settings file that is missing, empty, unreadable or without "CaminhoBanco" is reported as
    // such, naming the file.
    void connectToDatabase();
    void disconnectFromDatabase();

    // quDadosGerais: closes the header, runs ConsultaCabecalhoExame for `exam` under the main
    // transaction and holds its row (none when the exam has no request or patient).
    void openHeader(const QString& exam);
    void closeHeader();
    const std::optional<ExamHeader>& quDadosGerais() const { return m_header; }
    // NUMEXAME of the header row; empty when it holds none.
    QString numExame() const { return m_header ? m_header->numExame : QString(); }

    // Queries under the main transaction (exam list, barcode), which stays open with the exam.
    ResultSet mainQuery(const Statement& statement);
    // Ends the main transaction, as when an exam is closed; the next query starts it again. The main
    // transaction only reads, so one whose attachment is lost simply ends with it.
    void commitMain();

    // A count or listing on the general-purpose transaction, committed at once. Several statements
    // given together run in one transaction, in their order.
    ResultSet multiUseQuery(const Statement& statement);
    std::vector<ResultSet> multiUseQuery(const std::vector<Statement>& statements);
    // Reads where each statement depends on the answer to the one before, on the general-purpose
    // transaction in one go, committed at the end. `reads` gets the function that runs one
    // statement. A lost connection runs `reads` whole again on a fresh one, so it must only read
    // (and start from scratch at each run).
    using Query = std::function<ResultSet(const Statement&)>;
    void readTogether(const std::function<void(const Query&)>& reads);

    // Runs one writing statement in a transaction of its own. On failure: rollback, the "Erro" box
    // with the statement and the database's message, false.
    bool ExecutaSQL(const Statement& statement);

    // Compiles (without running) the exam header query and the image listings in a transaction of
    // their own, so that the attachment already holds the descriptions of their tables when an exam is
    // opened: the workstation does it on the thread that attaches while its window is built. Nothing
    // is read or counted; a failure is left for the real query to meet and report.
    void prepareExamReads() noexcept;

    // What this module asked of the server so far: transactions begun and statements run.
    struct RoundTrips {
        int transactions = 0;
        int statements = 0;
    };
    const RoundTrips& roundTrips() const { return m_roundTrips; }

signals:
    void headerChanged();

private:
    template <typename F> auto onConnection(F&& action, const bool* retryable = nullptr);
    void startMultiUse();
    ResultSet runMultiUse(const Statement& statement);

    VelmoSettings m_settings;
    Dialogs& m_dialogs;
    std::unique_ptr<fb::Connection> m_connection;
    std::unique_ptr<fb::Transaction> m_trVelmo;
    std::unique_ptr<fb::Transaction> m_trMultiUso;
    std::optional<ExamHeader> m_header;
    RoundTrips m_roundTrips;
};

} // namespace sorvan::data
