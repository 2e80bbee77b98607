/*
 * Writes an exam identity into an XMP packet and reads it back, using exiv2's XMP toolkit, which
 * keeps global state. Every packet call takes one process-wide mutex and then prepares the toolkit
 * once. Encoding stores each ExamIdentity field as a property under the program's prefix, and the
 * exam number also as dc:identifier. Decoding reverses this, and a packet without our namespace or
 * without an exam number counts as no identity. A library error becomes sorvan::Error when
 * writing, and nothing when reading.
 */
#include "catalogue/filing/examidentity.h"

#include "platform/error.h"
#include "platform/jpeg/jpeg.h"

#include <QCoreApplication>
#include <QImage>
#include <QSysInfo>
#include <mutex>

#include <exiv2/error.hpp>
#include <exiv2/properties.hpp>
#include <exiv2/value.hpp>
#include <exiv2/xmp_exiv2.hpp>

namespace sorvan::catalogue {

namespace {

// The XMP toolkit under exiv2 keeps global state (its namespace registry, its parser): every use goes
// through this lock, so the thumbnail loader's threads may read identities at the same time.
std::mutex& xmpLock() {
    // A function-local static is built on the first call, and C++ makes that first build
    // thread-safe.
    static std::mutex lock;
    return lock;
}

// Once per process, under the lock: the toolkit, our namespace, and no messages on the error output.
void prepareXmp() {
    // A plain bool with no guard of its own: both callers read and set it only while holding
    // xmpLock.
    static bool prepared = false;
    if (prepared)
        return;
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
    Exiv2::XmpProperties::registerNs(kExamXmpNamespace, kExamXmpPrefix);
    prepared = true;
}

std::string key(const char* property) {
    // key("exam") gives "Xmp.sorvan.exam", the prefix form that XmpKey parses once the namespace
    // is registered.
    return std::string("Xmp.") + kExamXmpPrefix + "." + property;
}

QString text(const Exiv2::XmpData& data, const std::string& name) {
    const auto it = data.findKey(Exiv2::XmpKey(name));
    // A missing property reads as an empty QString, and a value of only spaces reads as empty too
    // after trimming.
    return it == data.end() ? QString() : QString::fromStdString(it->toString()).trimmed();
}

} // namespace

QByteArray examIdentityXmp(const ExamIdentity& identity) {
    std::lock_guard lock(xmpLock());
    try {
        prepareXmp();
        Exiv2::XmpData data;
        data[key("exam")] = identity.numExame.toStdString();
        data[key("stage")] = identity.etapa.toStdString();
        data[key("piece")] = std::to_string(identity.peca);
        data[key("order")] = std::to_string(identity.ordem);
        // This turns the time into a fixed offset from UTC, so the ISO text carries that offset
        // (for example "+02:00").
        const QDateTime filed = identity.filedAt.toOffsetFromUtc(identity.filedAt.offsetFromUtc());
        data[key("filed")] = filed.toString(Qt::ISODate).toStdString();
        data[key("workstation")] = identity.workstation.toStdString();
        data[key("program")] = identity.program.toStdString();
        data["Xmp.dc.identifier"] = identity.numExame.toStdString();
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, data) != 0)
            throw Error(QStringLiteral("Não foi possível escrever os metadados da imagem."));
        return QByteArray::fromStdString(packet);
    } catch (const Exiv2::AnyError& e) {
        throw Error(QStringLiteral("Não foi possível escrever os metadados da imagem: %1")
                        .arg(QString::fromStdString(e.what())));
    }
}

std::optional<ExamIdentity> examIdentityFromXmp(const QByteArray& packet) {
    // This is checked before the lock is taken, so packets from other programs never wait for the
    // lock or reach the parser.
    if (packet.isEmpty() || !packet.contains(kExamXmpNamespace))
        return std::nullopt;
    std::lock_guard lock(xmpLock());
    try {
        prepareXmp();
        Exiv2::XmpData data;
        if (Exiv2::XmpParser::decode(data, packet.toStdString()) != 0)
            return std::nullopt;
        ExamIdentity identity;
        identity.numExame = text(data, key("exam"));
        // Without an exam number the packet is not treated as ours.
        if (identity.numExame.isEmpty())
            return std::nullopt;
        identity.etapa = text(data, key("stage"));
        // toInt gives 0 for a missing or non-numeric value, the same as the struct's default.
        identity.peca = text(data, key("piece")).toInt();
        identity.ordem = text(data, key("order")).toInt();
        identity.filedAt = QDateTime::fromString(text(data, key("filed")), Qt::ISODate);
        identity.workstation = text(data, key("workstation"));
        identity.program = text(data, key("program"));
        return identity;
    } catch (const Exiv2::AnyError&) {
        return std::nullopt;
    }
}

std::optional<ExamIdentity> examIdentityOf(const QImage& picture) {
    return examIdentityFromXmp(picture.text(QString::fromLatin1(kXmpTextKey)).toUtf8());
}

std::optional<ExamIdentity> examIdentityOfFile(const QString& path) {
    return examIdentityFromXmp(readXmpPacket(path));
}

ExamIdentity identityFiledNow(const QString& exam, const QString& stage, int piece, int order) {
    return {exam,
            stage,
            piece,
            order,
            QDateTime::currentDateTime(),
            QSysInfo::machineHostName(),
            QCoreApplication::applicationName()};
}

bool belongsElsewhere(const QString& embedded, const QString& open) {
    // Both sides are trimmed: (" 777 ", "777") gives false, ("", "777") gives false, and ("778",
    // "777") gives true.
    return !embedded.isEmpty() && embedded.trimmed() != open.trimmed();
}

} // namespace sorvan::catalogue
