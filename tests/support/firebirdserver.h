#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace sorvan::test {

// A Firebird server of the test's own: the Debian server binary run as a private process on
// 127.0.0.1 and a free port, with its own Firebird root (configuration, security database, lock and
// temporary folders), never the machine's service. It serves any database file by its path, so a
// Laboratory's database is reached as address(lab.databasePath()). It can be stopped and started
// again on the same port, as a server restart of the laboratory.
//
// The user is "sysdba" with the password "tulipbook", as in the Laboratory's Velmo.ini. A server
// process holds its database files exclusively: while it runs, reach them through it (not through
// Laboratory::isql, which opens the file directly).
class FirebirdServer {
public:
    FirebirdServer();
    ~FirebirdServer(); // stops the server
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    // Whether the root was prepared; otherwise error() says why (also why start() failed).
    bool valid() const { return m_prepared; }
    const QString& error() const { return m_error; }

    // Starts the server and waits until it accepts connections. Returns false (and sets error()) when
    // it does not come up within a generous bound.
    bool start();
    // Stops the server (SIGTERM; SIGKILL when its shutdown has not ended after 10 s) and waits until
    // the port is free again.
    void stop();
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    int port() const { return m_port; }
    // The connection text of a database file on this server: "127.0.0.1/<port>:<path>".
    QString address(const QString& databasePath) const;
    // Velmo.ini text naming `databasePath` on this server and `imageRoot`, with the credentials.
    QString ini(const QString& databasePath, const QString& imageRoot) const;

private:
    bool accepting() const;

    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
    bool m_prepared = false;
};

} // namespace sorvan::test
