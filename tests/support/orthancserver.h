#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace sorvan::test {

// A DICOM archive of the test's own: the Debian package's Orthanc run as a private process on
// 127.0.0.1, on two free ports (DICOM and HTTP), with its own configuration and storage folder, never
// the machine's service. It checks the AE title it is called by (kAeTitle). It can be stopped and
// started again on the same ports and storage, as an archive that goes down and comes back. Its REST
// API answers what it holds.
class OrthancServer {
public:
    static constexpr const char* kAeTitle = "ARQUIVO";

    OrthancServer();
    ~OrthancServer(); // stops the server
    OrthancServer(const OrthancServer&) = delete;
    OrthancServer& operator=(const OrthancServer&) = delete;

    // Whether the configuration was prepared; otherwise error() says why (also why start() failed).
    bool valid() const { return m_prepared; }
    const QString& error() const { return m_error; }

    // Starts the server and waits until both ports answer; false (and error()) when it does not come
    // up within a generous bound.
    bool start();
    // Stops it (SIGTERM; SIGKILL after 10 s) and waits until its DICOM port is closed.
    void stop();
    // Ends it at once (SIGKILL), as an archive whose machine goes down: an association open with it
    // breaks. (An orderly stop waits for open associations to end first.)
    void kill();
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    int dicomPort() const { return m_dicomPort; }
    int httpPort() const { return m_httpPort; }
    // The [DICOM] section of Velmo.ini naming this archive, with `automatico` and the UID root.
    QString iniSection(bool automatico = false, const QString& raizUid = {},
                       const QString& aeTitle = QLatin1String(kAeTitle)) const;

    // A GET of the REST API ("/studies?expand"): the body, empty when the request failed.
    QByteArray get(const QString& path) const;
    // The same, read as JSON.
    QJsonValue getJson(const QString& path) const;

private:
    bool answers(int port) const;

    QTemporaryDir m_root;
    QProcess m_process;
    int m_dicomPort = 0;
    int m_httpPort = 0;
    QString m_error;
    bool m_prepared = false;
};

} // namespace sorvan::test
