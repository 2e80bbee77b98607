#pragma once

#include "data/db/statements.h"
#include "platform/error.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

namespace Firebird {
class IAttachment;
class IStatement;
class ITransaction;
} // namespace Firebird

namespace sorvan::data {

// An error of the laboratory database, with the database's own message (the password never in it).
class DatabaseError : public Error {
public:
    enum class Kind {
        Statement,      // the database refused or failed one statement; the attachment is still good
        ConnectionLost, // the attachment is gone or unusable: network, server shut down, attachment lost
    };
    explicit DatabaseError(const QString& message, Kind kind = Kind::Statement)
        : Error(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }
    bool connectionLost() const { return m_kind == Kind::ConnectionLost; }

private:
    Kind m_kind;
};

// Points the Firebird client at the programs' own Firebird root, installed with them (the embedded
// engine in its shared mode), unless the environment names a root already, and gives an ordinary
// account a lock folder of its own when it may not use the engine's (unless FIREBIRD_LOCK names one).
// Must run before the first use of the client in the process.
void prepareFirebirdEnvironment(const QString& programFolder);

// Shuts the database engine down once per process, on the calling thread; later calls do nothing.
// Every attachment must be released before, except on the way out through exit().
void shutdownEngine();

// Shuts the engine down when it leaves scope. main() makes one before the windows, so that it
// goes after them: the windows release their attachments, then the engine stops, then the process
// exits with no engine lock held.
class EngineLifetime {
public:
    EngineLifetime() = default;
    ~EngineLifetime();
    EngineLifetime(const EngineLifetime&) = delete;
    EngineLifetime& operator=(const EngineLifetime&) = delete;
};

// `text` with every occurrence of the password `secret` (any non-empty one) masked.
QString scrub(QString text, const QString& secret);

// The rows of one query, with the column names (aliases) as the database gives them, in upper case.
struct ResultSet {
    QStringList columns;
    std::vector<QVariantList> rows;

    int column(const QString& name) const { return int(columns.indexOf(name.toUpper())); }
    QVariant value(size_t row, const QString& name) const;
    bool empty() const { return rows.empty(); }
};

namespace fb {

class Transaction;
class PreparedQuery;

// One attachment to a Firebird database, dialect 3, text exchanged as UTF-8.
class Connection {
public:
    // `user` and `password` empty: the client's own ISC_USER / ISC_PASSWORD apply. `connectTimeoutSeconds`
    // above 0 bounds how long a server out of reach keeps the caller waiting (the client's own default
    // otherwise).
    Connection(const QString& database, const QString& user, const QString& password,
               int connectTimeoutSeconds = 0);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Firebird::IAttachment* handle() const { return m_attachment; }
    // The password to keep out of every message of this connection.
    const QString& secret() const { return m_secret; }

private:
    Firebird::IAttachment* m_attachment = nullptr;
    QString m_secret;
};

// A read-committed, record-version, no-wait transaction that may be started and ended many times.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction(); // rolls back what is still active
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const { return m_transaction != nullptr; }
    void start();
    void commit();
    void rollback(); // never throws; does nothing when inactive

    ResultSet query(const Statement& statement);
    void execute(const Statement& statement);
    // Compiles the statement without running it. The database reads the descriptions of the tables
    // it names, which the attachment keeps: the same statement compiles faster afterwards.
    void prepare(const Statement& statement);

private:
    friend class PreparedQuery;
    Connection& m_connection;
    Firebird::ITransaction* m_transaction = nullptr;
};

// A query compiled once and run again, in any transaction of its attachment: a look repeated every few
// seconds pays the compilation once. Must go before its connection.
class PreparedQuery {
public:
    PreparedQuery(Transaction& transaction, const QString& text);
    ~PreparedQuery();
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;

    ResultSet run(Transaction& transaction, const QVariantList& values);

private:
    Connection& m_connection;
    Firebird::IStatement* m_statement = nullptr;
};

} // namespace fb
} // namespace sorvan::data
