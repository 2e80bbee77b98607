/*
 * Runs a private Firebird server process for the tests. The constructor finds the server binary,
 * picks a free loopback port, builds a Firebird root in a temporary folder (linked program files,
 * firebird.conf, lock and tmp folders), creates the security database through isql, and configures
 * m_process. m_prepared becomes true only when every step succeeded. start() launches the process
 * and polls the port, and stop() ends it and waits for the port to close. The destructor calls
 * stop(). address() and ini() build connection texts from the port chosen once in the constructor,
 * so they stay valid across restarts.
 */
#include "tests/support/firebirdserver.h"

#include "tests/support/loopback.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

namespace sorvan::test {

namespace {

// Bounds for a loaded build machine: a server normally starts in about a second.
constexpr int kStartMs = 90000;
// kOrderlyStopMs is the wait after SIGTERM before the process is killed; kStopMs bounds both the
// wait after the kill and the wait for the port to close.
constexpr int kStopMs = 60000;
constexpr int kOrderlyStopMs = 10000;

const char* const kPassword = "tulipbook";

// A missing source returns true, so entries absent from the program's Firebird root are skipped
// rather than failing. The "intl" folder gets copies of its regular files only, not its
// subfolders. Anything else becomes a symbolic link to the absolute source path, and QFile::link
// returns false when `to` already exists.
bool linkOrCopy(const QString& from, const QString& to) {
    const QFileInfo info(from);
    if (!info.exists())
        return true;
    if (info.isDir() && info.fileName() == QLatin1String("intl")) {
        // The engine refuses a character-set module reached through a link: real copies.
        QDir().mkpath(to);
        const QDir dir(from);
        for (const QString& name : dir.entryList(QDir::Files))
            if (!QFile::copy(dir.filePath(name), QDir(to).filePath(name)))
                return false;
        return true;
    }
    return QFile::link(info.absoluteFilePath(), to);
}

} // namespace

FirebirdServer::FirebirdServer() {
    const QString server = QStandardPaths::findExecutable(
        QStringLiteral("firebird"), {"/usr/sbin", "/usr/lib/firebird/3.0/bin", "/opt/firebird/bin"});
    if (server.isEmpty()) {
        m_error =
            QStringLiteral("the Firebird server binary was not found (Debian package firebird3.0-server)");
        return;
    }
    // The port is chosen once and kept, so a stop and a later start() serve on the same port and
    // earlier address() texts still work.
    m_port = freeLoopbackPort();
    if (!m_root.isValid() || m_port == 0) {
        m_error = QStringLiteral("no temporary folder or free port for the Firebird server");
        return;
    }
    // The engine's plugins, messages and character sets come from the programs' own Firebird root.
    const QDir source(QCoreApplication::applicationDirPath() + QStringLiteral("/firebird"));
    const QDir root(m_root.path());
    for (const char* entry : {"plugins", "lib", "UDF", "firebird.msg", "plugins.conf", "intl"})
        if (!linkOrCopy(source.filePath(entry), root.filePath(entry))) {
            m_error = QStringLiteral("could not prepare the Firebird root %1").arg(root.path());
            return;
        }
    // These are the folders that FIREBIRD_LOCK and FIREBIRD_TMP name below.
    root.mkpath(QStringLiteral("lock"));
    root.mkpath(QStringLiteral("tmp"));
    const QString security = root.filePath(QStringLiteral("security3.fdb"));
    QFile conf(root.filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::WriteOnly)) {
        m_error = conf.errorString();
        return;
    }
    // The bind address keeps the server on loopback only. SecurityDatabase names the file that
    // isql creates below, and Srp for both authentication and user management matches the "USING
    // PLUGIN Srp" of the CREATE USER.
    conf.write(QStringLiteral("ServerMode = Super\n"
                              "RemoteServicePort = %1\n"
                              "RemoteBindAddress = 127.0.0.1\n"
                              "SecurityDatabase = %2\n"
                              "AuthServer = Srp\n"
                              "UserManager = Srp\n")
                   .arg(m_port)
                   .arg(security)
                   .toUtf8());
    conf.close();

    // The same environment is given to isql and to the server, so both read this root's
    // configuration and use its lock and temporary folders. ISC_USER and ISC_PASSWORD are removed
    // so that inherited credentials cannot stand in for the SYSDBA named in the script.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root.filePath(QStringLiteral("lock")));
    env.insert(QStringLiteral("FIREBIRD_TMP"), root.filePath(QStringLiteral("tmp")));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));

    // The security database with the laboratory's administrator, made through the embedded engine
    // before the server holds it.
    QProcess isql;
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {"-q", "-b"});
    if (!isql.waitForStarted(kStartMs)) {
        m_error = QStringLiteral("isql-fb did not start");
        return;
    }
    // The path has no host part, so the database is created by the embedded engine directly on the
    // file, before any server holds it.
    isql.write(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA';\n"
                              "CREATE USER SYSDBA PASSWORD '%2' USING PLUGIN Srp;\n"
                              "COMMIT;\n")
                   .arg(security, QLatin1String(kPassword))
                   .toUtf8());
    isql.closeWriteChannel();
    // Success needs a normal exit, exit code 0 and the file on disk. The merged output goes into
    // the error text.
    if (!isql.waitForFinished(kStartMs) || isql.exitStatus() != QProcess::NormalExit ||
        isql.exitCode() != 0 || !QFile::exists(security)) {
        m_error =
            QStringLiteral("the security database was not made: %1").arg(QString::fromUtf8(isql.readAll()));
        return;
    }

    m_process.setProgram(server);
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(root.path());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Set last: any earlier return leaves valid() false, and then start() refuses.
    m_prepared = true;
}

FirebirdServer::~FirebirdServer() {
    stop();
}

QString FirebirdServer::address(const QString& databasePath) const {
    return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(databasePath);
}

QString FirebirdServer::ini(const QString& databasePath, const QString& imageRoot) const {
    // Same keys and CRLF line ends as Laboratory::defaultIni, but the database is named through
    // this server.
    return QStringLiteral("[Geral]\r\nCaminhoBanco=%1\r\nCaminhoImagens=%2\r\nUsuario=sysdba\r\nSenha=%3\r\n")
        .arg(address(databasePath), imageRoot, QLatin1String(kPassword));
}

bool FirebirdServer::accepting() const {
    return loopbackAnswers(m_port);
}

// Returns false at once when the root was not prepared, and true without a second launch when the
// process already runs.
bool FirebirdServer::start() {
    if (!valid())
        return false;
    if (running())
        return true;
    m_process.start();
    if (!m_process.waitForStarted(kStartMs)) {
        m_error = QStringLiteral("the Firebird server did not start: %1").arg(m_process.errorString());
        return false;
    }
    // The wait ends early if the process dies, so the trailing running() check tells a dead server
    // apart from one that accepts. On failure the merged output goes into the error, and stop()
    // waits for the port.
    const bool up = QTest::qWaitFor([&] { return !running() || accepting(); }, kStartMs) && running();
    if (!up) {
        m_error = QStringLiteral("the Firebird server did not come up on port %1: %2")
                      .arg(m_port)
                      .arg(QString::fromUtf8(m_process.readAll()));
        stop();
        return false;
    }
    return true;
}

void FirebirdServer::stop() {
    if (running()) {
        // An orderly shutdown takes a fraction of a second; now and then the server's own shutdown
        // does not finish while a client is attached, and it is then ended as by a crash. To the
        // clients both look the same: the attachment is gone.
        m_process.terminate();
        if (!m_process.waitForFinished(kOrderlyStopMs)) {
            m_process.kill();
            m_process.waitForFinished(kStopMs);
        }
    }
    // Runs even when no process was running, so a start() right after stop() finds the port
    // closed. A timeout only warns.
    if (!QTest::qWaitFor([&] { return !accepting(); }, kStopMs))
        qWarning("port %d still accepts connections after the Firebird server stopped", m_port);
}

} // namespace sorvan::test
