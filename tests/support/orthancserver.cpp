/*
 * Runs a private Orthanc archive for the tests. The constructor finds the binary, picks two
 * distinct loopback ports, and writes a JSON configuration whose storage and index live in the
 * temporary root, so a restart keeps what was stored. start() waits until both ports answer and
 * the REST API replies. stop() terminates and then kills, and kill() skips the orderly wait. get()
 * and getJson() query the REST API on the HTTP port, and the destructor calls stop().
 */
#include "tests/support/orthancserver.h"

#include "tests/support/loopback.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace sorvan::test {

namespace {

// Bounds for a loaded build machine: the archive normally starts in a second or two.
constexpr int kStartMs = 90000;
constexpr int kStopMs = 60000;
constexpr int kOrderlyStopMs = 10000;
// kRequestMs is the transfer timeout of each REST request in get().
constexpr int kRequestMs = 60000;

} // namespace

OrthancServer::OrthancServer() {
    const QString server =
        QStandardPaths::findExecutable(QStringLiteral("Orthanc"), {"/usr/sbin", "/usr/bin"});
    if (server.isEmpty()) {
        m_error = QStringLiteral("Orthanc was not found (Debian package orthanc)");
        return;
    }
    m_dicomPort = freeLoopbackPort();
    // The DICOM port's socket was already closed, so the kernel could hand out the same number
    // again; passing it here rules that out.
    m_httpPort = freeLoopbackPort(m_dicomPort);
    if (!m_root.isValid() || m_dicomPort == 0 || m_httpPort == 0) {
        m_error = QStringLiteral("no temporary folder or free ports for Orthanc");
        return;
    }
    const QString storage = m_root.filePath(QStringLiteral("storage"));
    QDir().mkpath(storage);
    // DicomCheckCalledAet makes Orthanc refuse associations addressed to another AE title, and
    // DicomAlwaysAllowStore accepts stores from callers not configured in it. RemoteAccessAllowed
    // false keeps the HTTP side local, and the plugins and Lua scripts are empty.
    QJsonObject config{
        {"Name", "Sorvan test archive"}, {"StorageDirectory", storage},   {"IndexDirectory", storage},
        {"StorageCompression", false},   {"DicomAet", kAeTitle},          {"DicomPort", m_dicomPort},
        {"DicomCheckCalledAet", true},   {"DicomAlwaysAllowStore", true}, {"HttpPort", m_httpPort},
        {"HttpServerEnabled", true},     {"RemoteAccessAllowed", false},  {"AuthenticationEnabled", false},
        {"HttpThreadsCount", 4},         {"ConcurrentJobs", 1},           {"Plugins", QJsonArray()},
        {"LuaScripts", QJsonArray()},
    };
    QFile file(m_root.filePath(QStringLiteral("orthanc.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0) {
        m_error = file.errorString();
        return;
    }
    file.close();
    m_process.setProgram(server);
    // The configuration file path is the only argument.
    m_process.setArguments({file.fileName()});
    m_process.setWorkingDirectory(m_root.path());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_prepared = true;
}

OrthancServer::~OrthancServer() {
    stop();
}

QString OrthancServer::iniSection(bool automatico, const QString& raizUid, const QString& aeTitle) const {
    QString text =
        QStringLiteral("[DICOM]\r\nDestino=127.0.0.1:%1\r\nAETitleDestino=%2\r\nAETitleLocal=SORVANTESTE\r\n"
                       "Automatico=%3\r\n")
            .arg(m_dicomPort)
            .arg(aeTitle)
            .arg(automatico ? 1 : 0);
    if (!raizUid.isEmpty())
        text += QStringLiteral("RaizUID=%1\r\n").arg(raizUid);
    return text;
}

bool OrthancServer::answers(int port) const {
    return loopbackAnswers(port);
}

bool OrthancServer::start() {
    if (!valid())
        return false;
    if (running())
        return true;
    m_process.start();
    if (!m_process.waitForStarted(kStartMs)) {
        m_error = QStringLiteral("Orthanc did not start: %1").arg(m_process.errorString());
        return false;
    }
    // The DICOM port opens last, once the archive is ready to store.
    const bool up = QTest::qWaitFor(
                        [&] {
                            // Open ports alone are not enough: the /system request must also
                            // return a non-empty body.
                            return !running() || (answers(m_httpPort) && answers(m_dicomPort) &&
                                                  !get(QStringLiteral("/system")).isEmpty());
                        },
                        kStartMs) &&
                    running();
    if (!up) {
        m_error = QStringLiteral("Orthanc did not come up on ports %1 and %2: %3")
                      .arg(m_dicomPort)
                      .arg(m_httpPort)
                      .arg(QString::fromUtf8(m_process.readAll()));
        stop();
        return false;
    }
    return true;
}

void OrthancServer::stop() {
    if (running()) {
        m_process.terminate();
        if (!m_process.waitForFinished(kOrderlyStopMs)) {
            m_process.kill();
            m_process.waitForFinished(kStopMs);
        }
    }
    // Only the DICOM port is waited for. A timeout only warns.
    if (!QTest::qWaitFor([&] { return !answers(m_dicomPort); }, kStopMs))
        qWarning("port %d still accepts connections after Orthanc stopped", m_dicomPort);
}

void OrthancServer::kill() {
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(kStopMs);
    }
    // The process is no longer running, so stop() skips SIGTERM and only waits for the DICOM port
    // to close.
    stop();
}

// A network manager per call and a nested event loop that runs until the reply finishes, bounded
// by the transfer timeout. Any network or HTTP error gives an empty body, and the reply is deleted
// here.
QByteArray OrthancServer::get(const QString& path) const {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_httpPort).arg(path)));
    request.setTransferTimeout(kRequestMs);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    delete reply;
    return body;
}

// An empty or unparsable body, or JSON that is neither an array nor an object, gives an undefined
// value.
QJsonValue OrthancServer::getJson(const QString& path) const {
    const QJsonDocument document = QJsonDocument::fromJson(get(path));
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return {};
}

} // namespace sorvan::test
