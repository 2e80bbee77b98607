#include "data/db/firebird.h"

#include "platform/app/installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

#include <firebird/Interface.h>
#include <ibase.h>
#include <unistd.h>

namespace sorvan::data {

using namespace Firebird;

QVariant ResultSet::value(size_t row, const QString& name) const {
    const int c = column(name);
    if (c < 0 || row >= rows.size())
        return {};
    return rows[row][c];
}

namespace {

// The engine loads its character sets (WIN1252 among them) only from a real file under its root:
// "intl/libfbintl.so" reached through a link, of the file or of the folder, is refused. The build
// tree's root holds a copy, made when the build was configured. An installed root is read-only,
// shared by every account and holds only the configuration (a package carries no copy of the
// system's engine), so each user gets a root of the same configuration with the system's module,
// made at the first start and renewed when the system's module changes.
QString usersFirebirdRoot(const QString& installedRoot) {
    const QString root = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                             .filePath(QStringLiteral("Brask/Sorvan/firebird"));
    const QFileInfo systemModule(QStringLiteral(SORVAN_FIREBIRD_SYSTEM_ROOT "/intl/libfbintl.so"));
    const auto renew = [](const QString& from, const QString& to) {
        // A copy keeps the time of its source, so that a changed source (a system update sets the
        // package's own time, which may be older than the copy) is seen.
        const QFileInfo source(from), target(to);
        if (target.exists() && target.size() == source.size() &&
            target.lastModified() == source.lastModified())
            return true;
        // Written under another name and renamed: a program starting meanwhile sees the old file or
        // the new one, never half of one.
        const QString partial = to + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
        QFile::remove(partial);
        if (!QFile::copy(from, partial))
            return false;
        QFile copy(partial);
        copy.open(QIODevice::ReadWrite);
        copy.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
        copy.close();
        return ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(to).constData()) == 0;
    };
    if (!QDir().mkpath(root + QStringLiteral("/intl")) ||
        !renew(installedRoot + QStringLiteral("/firebird.conf"), root + QStringLiteral("/firebird.conf")) ||
        !renew(systemModule.filePath(), root + QStringLiteral("/intl/libfbintl.so")))
        return installedRoot; // the engine then says which character set it lacks
    return root;
}

} // namespace

void prepareFirebirdEnvironment(const QString& programFolder) {
    if (qEnvironmentVariableIsEmpty("FIREBIRD")) {
        const QString root = QDir(ownFilesFolder(programFolder)).filePath(QStringLiteral("firebird"));
        if (QFileInfo::exists(root + QStringLiteral("/firebird.conf"))) {
            const bool complete = QFileInfo::exists(root + QStringLiteral("/intl/libfbintl.so"));
            qputenv("FIREBIRD", QFile::encodeName(complete ? root : usersFirebirdRoot(root)));
        }
    }
    // The engine keeps the lock files of the shared mode in one folder of the machine, /tmp/firebird,
    // which it makes for the server's account (mode 0770, group firebird) and reads at its start. An
    // ordinary account outside that group cannot use it, and one that made it first would shut the
    // others out: such an account keeps them in its own run-time folder, which the workstation and
    // the camera program it starts share, so they share the database file safely. Nothing of the
    // client may run before this: it reads the folder once.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK") && ::geteuid() != 0) {
        const QString engines = QStringLiteral("/tmp/firebird");
        if (!QFileInfo(engines).isDir() ||
            ::access(QFile::encodeName(engines).constData(), W_OK | X_OK) != 0) {
            const QString own = QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                                    .filePath(QStringLiteral("sorvan-firebird"));
            QDir().mkpath(own);
            qputenv("FIREBIRD_LOCK", QFile::encodeName(own));
        }
    }
}

namespace {
std::atomic<bool> engineShutDown{false};

void shutdownEngineAtExit() {
    shutdownEngine();
}
} // namespace

void shutdownEngine() {
    if (engineShutDown.exchange(true))
        return;
    fb_shutdown(0, fb_shutrsn_app_stopped);
}

EngineLifetime::~EngineLifetime() {
    shutdownEngine();
}

QString scrub(QString text, const QString& secret) {
    // Any password, however short, is kept out of messages, even where that masks ordinary letters.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("****"));
    return text;
}

namespace fb {
namespace {

IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

// Character set id of UTF-8 in Firebird, for the text values we send.
constexpr unsigned kUtf8 = 4;

QString describe(IStatus* status, const QString& secret) {
    char buffer[2048];
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
    return scrub(QString::fromUtf8(buffer).trimmed(), secret);
}

// Whether the status names a failure of the attachment itself rather than of one statement: after
// it, nothing more can be done on the attachment.
bool connectionLost(IStatus* status) {
    static const ISC_STATUS kLost[] = {
        isc_network_error,  isc_net_read_err,       isc_net_write_err,       isc_net_connect_err,
        isc_net_lookup_err, isc_lost_db_connection, isc_conn_lost,           isc_shutdown,
        isc_att_shutdown,   isc_bad_db_handle,      isc_net_server_shutdown, isc_unavailable,
    };
    const ISC_STATUS* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const ISC_STATUS type = v[0];
        if (type == isc_arg_gds && std::find(std::begin(kLost), std::end(kLost), v[1]) != std::end(kLost))
            return true;
        v += type == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// Runs one call of the client API and turns its failure into a DatabaseError.
template <typename F> auto guarded(const QString& secret, F&& f) {
    try {
        return f();
    } catch (const FbException& e) {
        throw DatabaseError(describe(e.getStatus(), secret), connectionLost(e.getStatus())
                                                                 ? DatabaseError::Kind::ConnectionLost
                                                                 : DatabaseError::Kind::Statement);
    }
}

struct StatusHolder {
    IStatus* status = master()->getStatus();
    ThrowStatusWrapper wrapper{status};
    ~StatusHolder() { status->dispose(); }
};

// Releases a reference-counted interface when leaving scope.
template <typename T> struct Released {
    T* p = nullptr;
    ~Released() {
        if (p)
            p->release();
    }
};

QByteArray buildTpb(ThrowStatusWrapper* st) {
    IXpbBuilder* tpb = master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(st, isc_tpb_read_committed);
    tpb->insertTag(st, isc_tpb_rec_version);
    tpb->insertTag(st, isc_tpb_nowait);
    tpb->insertTag(st, isc_tpb_write);
    QByteArray result(reinterpret_cast<const char*>(tpb->getBuffer(st)), int(tpb->getBufferLength(st)));
    tpb->dispose();
    return result;
}

ISC_QUAD writeBlob(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, const QByteArray& data) {
    ISC_QUAD id{};
    IBlob* blob = att->createBlob(st, tra, &id, 0, nullptr);
    for (qsizetype at = 0; at < data.size(); at += 32000) {
        const auto n = unsigned(std::min<qsizetype>(32000, data.size() - at));
        blob->putSegment(st, n, data.constData() + at);
    }
    blob->close(st);
    return id;
}

QByteArray readBlob(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, ISC_QUAD id) {
    QByteArray data;
    IBlob* blob = att->openBlob(st, tra, &id, 0, nullptr);
    char chunk[16384];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(st, sizeof chunk, chunk, &got);
        if (rc != IStatus::RESULT_OK && rc != IStatus::RESULT_SEGMENT)
            break;
        data.append(chunk, got);
    }
    blob->close(st);
    return data;
}

// The input message of one statement, laid out by us from the values' own types: text as UTF-8
// varchar of its real length, integers as 64-bit, null as a null varchar; blob parameters get a
// blob written first.
struct InputMessage {
    Released<IMessageMetadata> metadata;
    std::vector<unsigned char> buffer;
};

void buildInput(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, IStatement* stmt,
                const QVariantList& values, InputMessage& msg) {
    Released<IMessageMetadata> declared{stmt->getInputMetadata(st)};
    const unsigned count = declared.p->getCount(st);
    if (count != unsigned(values.size()))
        throw DatabaseError(
            QStringLiteral("O comando espera %1 valores e recebeu %2.").arg(count).arg(values.size()));
    if (count == 0)
        return;
    Released<IMetadataBuilder> builder{declared.p->getBuilder(st)};
    std::vector<QByteArray> texts(count);
    for (unsigned i = 0; i < count; ++i) {
        const QVariant& v = values[int(i)];
        const bool blobParam = (declared.p->getType(st, i) & ~1u) == SQL_BLOB;
        if (blobParam) {
            builder.p->setType(st, i, SQL_BLOB + 1);
            builder.p->setLength(st, i, sizeof(ISC_QUAD));
            texts[i] = v.toString().toUtf8();
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                   v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Short) {
            builder.p->setType(st, i, SQL_INT64 + 1);
            builder.p->setLength(st, i, sizeof(ISC_INT64));
            builder.p->setScale(st, i, 0);
        } else {
            texts[i] = v.toString().toUtf8();
            builder.p->setType(st, i, SQL_VARYING + 1);
            builder.p->setLength(st, i, unsigned(std::max<qsizetype>(1, texts[i].size())));
            builder.p->setCharSet(st, i, kUtf8);
        }
    }
    msg.metadata.p = builder.p->getMetadata(st);
    msg.buffer.assign(msg.metadata.p->getMessageLength(st), 0);
    unsigned char* base = msg.buffer.data();
    for (unsigned i = 0; i < count; ++i) {
        const QVariant& v = values[int(i)];
        auto* nullFlag = reinterpret_cast<ISC_SHORT*>(base + msg.metadata.p->getNullOffset(st, i));
        unsigned char* field = base + msg.metadata.p->getOffset(st, i);
        *nullFlag = v.isNull() ? -1 : 0;
        if (v.isNull())
            continue;
        const unsigned type = msg.metadata.p->getType(st, i) & ~1u;
        if (type == SQL_BLOB) {
            const ISC_QUAD id = writeBlob(st, att, tra, texts[i]);
            std::memcpy(field, &id, sizeof id);
        } else if (type == SQL_INT64) {
            const ISC_INT64 n = v.toLongLong();
            std::memcpy(field, &n, sizeof n);
        } else {
            const auto len = ISC_USHORT(texts[i].size());
            std::memcpy(field, &len, sizeof len);
            std::memcpy(field + sizeof len, texts[i].constData(), size_t(texts[i].size()));
        }
    }
}

} // namespace

Connection::Connection(const QString& database, const QString& user, const QString& password,
                       int connectTimeoutSeconds)
    : m_secret(password) {
    StatusHolder s;
    guarded(m_secret, [&] {
        IUtil* util = master()->getUtilInterface();
        IXpbBuilder* dpb = util->getXpbBuilder(&s.wrapper, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertInt(&s.wrapper, isc_dpb_sql_dialect, 3);
        dpb->insertString(&s.wrapper, isc_dpb_lc_ctype, "UTF8");
        if (!user.isEmpty())
            dpb->insertString(&s.wrapper, isc_dpb_user_name, user.toUtf8().constData());
        if (!password.isEmpty())
            dpb->insertString(&s.wrapper, isc_dpb_password, password.toUtf8().constData());
        if (connectTimeoutSeconds > 0)
            dpb->insertInt(&s.wrapper, isc_dpb_connect_timeout, connectTimeoutSeconds);
        Released<IProvider> provider{master()->getDispatcher()};
        try {
            m_attachment =
                provider.p->attachDatabase(&s.wrapper, database.toUtf8().constData(),
                                           dpb->getBufferLength(&s.wrapper), dpb->getBuffer(&s.wrapper));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
    });
    // A process that leaves through exit() without unwinding (Qt does so when the display
    // connection is lost) must still shut the engine down before the engine's own code is torn
    // down: registered after the first attachment, this runs before the engine's exit handlers.
    static std::once_flag atExitRegistered;
    std::call_once(atExitRegistered, [] { std::atexit(shutdownEngineAtExit); });
}

Connection::~Connection() {
    if (!m_attachment)
        return;
    StatusHolder s;
    try {
        m_attachment->detach(&s.wrapper);
    } catch (const FbException&) {
        m_attachment->release();
    }
}

Transaction::Transaction(Connection& connection) : m_connection(connection) {}

Transaction::~Transaction() {
    rollback();
}

void Transaction::start() {
    if (m_transaction)
        return;
    StatusHolder s;
    guarded(m_connection.secret(), [&] {
        const QByteArray tpb = buildTpb(&s.wrapper);
        m_transaction = m_connection.handle()->startTransaction(
            &s.wrapper, unsigned(tpb.size()), reinterpret_cast<const unsigned char*>(tpb.constData()));
    });
}

void Transaction::commit() {
    if (!m_transaction)
        return;
    StatusHolder s;
    guarded(m_connection.secret(), [&] {
        m_transaction->commit(&s.wrapper);
        m_transaction = nullptr;
    });
}

void Transaction::rollback() {
    if (!m_transaction)
        return;
    StatusHolder s;
    try {
        m_transaction->rollback(&s.wrapper);
    } catch (const FbException&) {
        m_transaction->release();
    }
    m_transaction = nullptr;
}

void Transaction::execute(const Statement& statement) {
    start();
    StatusHolder s;
    guarded(m_connection.secret(), [&] {
        IAttachment* att = m_connection.handle();
        Released<IStatement> stmt{att->prepare(&s.wrapper, m_transaction, 0,
                                               statement.text.toUtf8().constData(), 3,
                                               IStatement::PREPARE_PREFETCH_METADATA)};
        InputMessage in;
        buildInput(&s.wrapper, att, m_transaction, stmt.p, statement.values, in);
        stmt.p->execute(&s.wrapper, m_transaction, in.metadata.p,
                        in.buffer.empty() ? nullptr : in.buffer.data(), nullptr, nullptr);
    });
}

void Transaction::prepare(const Statement& statement) {
    start();
    StatusHolder s;
    guarded(m_connection.secret(), [&] {
        Released<IStatement> stmt{m_connection.handle()->prepare(&s.wrapper, m_transaction, 0,
                                                                 statement.text.toUtf8().constData(), 3,
                                                                 IStatement::PREPARE_PREFETCH_METADATA)};
    });
}

namespace {

// Runs a compiled statement with `values` in `tra` and reads every row. Output laid out by us: integers
// as 64-bit, scaled and floating numbers as double, text as UTF-8, dates and times as text; blobs are
// read whole.
ResultSet runStatement(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, IStatement* stmt,
                       const QVariantList& parameters) {
    InputMessage in;
    buildInput(st, att, tra, stmt, parameters, in);

    Released<IMessageMetadata> declared{stmt->getOutputMetadata(st)};
    const unsigned count = declared.p->getCount(st);
    Released<IMetadataBuilder> builder{declared.p->getBuilder(st)};
    ResultSet result;
    for (unsigned i = 0; i < count; ++i) {
        result.columns << QString::fromUtf8(declared.p->getAlias(st, i)).toUpper();
        const unsigned type = declared.p->getType(st, i) & ~1u;
        const int scale = declared.p->getScale(st, i);
        if ((type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && scale == 0) {
            builder.p->setType(st, i, SQL_INT64 + 1);
            builder.p->setLength(st, i, sizeof(ISC_INT64));
        } else if (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64 || type == SQL_FLOAT ||
                   type == SQL_DOUBLE || type == SQL_D_FLOAT) {
            builder.p->setType(st, i, SQL_DOUBLE + 1);
            builder.p->setLength(st, i, sizeof(double));
            builder.p->setScale(st, i, 0);
        } else if (type == SQL_TIMESTAMP || type == SQL_TYPE_DATE || type == SQL_TYPE_TIME) {
            builder.p->setType(st, i, SQL_VARYING + 1);
            builder.p->setLength(st, i, 64);
            builder.p->setCharSet(st, i, kUtf8);
        } else if (type != SQL_BLOB && type != SQL_BOOLEAN && type != SQL_TEXT && type != SQL_VARYING) {
            builder.p->setType(st, i, SQL_VARYING + 1);
            builder.p->setLength(st, i, 256);
            builder.p->setCharSet(st, i, kUtf8);
        }
    }
    Released<IMessageMetadata> out{builder.p->getMetadata(st)};
    std::vector<unsigned char> row(out.p->getMessageLength(st));
    Released<IResultSet> cursor{
        stmt->openCursor(st, tra, in.metadata.p, in.buffer.empty() ? nullptr : in.buffer.data(), out.p, 0)};
    while (cursor.p->fetchNext(st, row.data()) == IStatus::RESULT_OK) {
        QVariantList values;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned char* field = row.data() + out.p->getOffset(st, i);
            if (*reinterpret_cast<const ISC_SHORT*>(row.data() + out.p->getNullOffset(st, i))) {
                values << QVariant();
                continue;
            }
            switch (out.p->getType(st, i) & ~1u) {
            case SQL_INT64: {
                ISC_INT64 n;
                std::memcpy(&n, field, sizeof n);
                values << QVariant(qlonglong(n));
                break;
            }
            case SQL_DOUBLE: {
                double d;
                std::memcpy(&d, field, sizeof d);
                values << QVariant(d);
                break;
            }
            case SQL_BOOLEAN:
                values << QVariant(*field != 0);
                break;
            case SQL_TEXT: { // fixed length: the database pads with blanks
                QString text =
                    QString::fromUtf8(reinterpret_cast<const char*>(field), int(out.p->getLength(st, i)));
                while (text.endsWith(' '))
                    text.chop(1);
                values << text;
                break;
            }
            case SQL_VARYING: {
                ISC_USHORT len;
                std::memcpy(&len, field, sizeof len);
                values << QString::fromUtf8(reinterpret_cast<const char*>(field + sizeof len), len);
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, field, sizeof id);
                values << QString::fromUtf8(readBlob(st, att, tra, id));
                break;
            }
            default:
                values << QVariant();
            }
        }
        result.rows.push_back(std::move(values));
    }
    cursor.p->close(st);
    cursor.p = nullptr;
    return result;
}

} // namespace

ResultSet Transaction::query(const Statement& statement) {
    start();
    StatusHolder s;
    return guarded(m_connection.secret(), [&] {
        ThrowStatusWrapper* st = &s.wrapper;
        IAttachment* att = m_connection.handle();
        Released<IStatement> stmt{att->prepare(st, m_transaction, 0, statement.text.toUtf8().constData(), 3,
                                               IStatement::PREPARE_PREFETCH_METADATA)};
        return runStatement(st, att, m_transaction, stmt.p, statement.values);
    });
}

PreparedQuery::PreparedQuery(Transaction& transaction, const QString& text)
    : m_connection(transaction.m_connection) {
    transaction.start();
    StatusHolder s;
    guarded(m_connection.secret(), [&] {
        m_statement = m_connection.handle()->prepare(&s.wrapper, transaction.m_transaction, 0,
                                                     text.toUtf8().constData(), 3,
                                                     IStatement::PREPARE_PREFETCH_METADATA);
    });
}

PreparedQuery::~PreparedQuery() {
    if (!m_statement)
        return;
    StatusHolder s;
    try {
        m_statement->free(&s.wrapper);
    } catch (const FbException&) {
        m_statement->release();
    }
}

ResultSet PreparedQuery::run(Transaction& transaction, const QVariantList& values) {
    transaction.start();
    StatusHolder s;
    return guarded(m_connection.secret(), [&] {
        return runStatement(&s.wrapper, m_connection.handle(), transaction.m_transaction, m_statement,
                            values);
    });
}

} // namespace fb
} // namespace sorvan::data
