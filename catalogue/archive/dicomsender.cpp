/*
 * Sends images to the hospital's archive by C-STORE through DCMTK. ArchiveAddress checks the
 * [DICOM] settings and splits them into host, port and AE titles. DicomSender holds one
 * association across many images. open() prepares the network once and the association on demand,
 * proposing only VL Photographic Image in JPEG Baseline. store() opens when needed, sends one data
 * set and turns the outcome into a StoreAnswer. close() releases the association politely, while
 * drop() aborts it after a failed exchange. Problems reach the caller as Error from open() and as
 * StoreAnswer messages from store().
 */
#include "catalogue/archive/dicomsender.h"

#include "data/settings/velmosettings.h"
#include "platform/error.h"

#include <algorithm>
#include <mutex>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/assoc.h>
#include <dcmtk/dcmnet/dimse.h>
#include <dcmtk/dcmnet/diutil.h>
#include <dcmtk/oflog/oflog.h>

#include <csignal>

namespace sorvan::catalogue {

namespace {

constexpr int kLongestAeTitle = 16;

// The key names the setting in the message; only printable ASCII without backslash passes, from 1
// to 16 characters after trimming.
QString aeTitle(const QString& value, const char* key) {
    const QString title = value.trimmed();
    const bool plain = std::all_of(title.cbegin(), title.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'\\';
    });
    if (title.isEmpty() || title.size() > kLongestAeTitle || !plain)
        throw Error(
            QStringLiteral("O título AE \"%1\" (%2 na seção [DICOM] do Velmo.ini) não pode ser usado: "
                           "deve ter de 1 a 16 caracteres, sem acentos nem barra invertida.")
                .arg(title, QLatin1String(key)));
    return title;
}

// Once per process: DCMTK's own log stays silent (nothing is logged by default), and a connection the
// archive closes while an image is written ends that write with an error instead of ending the program.
void prepareNetworking() {
    static std::once_flag once;
    std::call_once(once, [] {
        OFLog::configure(OFLogger::OFF_LOG_LEVEL);
        // Ignoring SIGPIPE applies to the whole process, not only to DCMTK's sockets.
        std::signal(SIGPIPE, SIG_IGN);
    });
}

QString conditionText(const OFCondition& c) {
    return QString::fromLocal8Bit(c.text());
}

} // namespace

ArchiveAddress ArchiveAddress::fromSettings(const data::DicomSettings& settings) {
    ArchiveAddress a;
    const QString destino = settings.destino.trimmed();
    // The last colon is used so that a bracketed IPv6 address splits correctly. "[fe80::1]:11112"
    // gives host "fe80::1" and port 11112. "pacs.hospital:104" gives "pacs.hospital" and 104.
    const qsizetype colon = destino.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // No colon, or a colon at the start (an empty host), leaves ok false, so "pacs" and ":104" are
    // both refused. Digits that are missing or out of range, or a port of 0, are refused too.
    const uint port = colon > 0 ? destino.mid(colon + 1).toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535)
        throw Error(
            QStringLiteral("O destino \"%1\" (Destino na seção [DICOM] do Velmo.ini) deve ser o nome ou "
                           "endereço do arquivo DICOM e a porta, como em pacs.hospital:104.")
                .arg(destino));
    a.host = destino.left(colon);
    if (a.host.startsWith(QLatin1Char('[')) && a.host.endsWith(QLatin1Char(']')))
        a.host = a.host.mid(1, a.host.size() - 2);
    a.port = quint16(port);
    // The called title is checked first, so when both are bad the message names AETitleDestino.
    a.calledAeTitle = aeTitle(settings.aeTitleDestino, "AETitleDestino");
    a.callingAeTitle = aeTitle(settings.aeTitleLocal, "AETitleLocal");
    return a;
}

QString ArchiveAddress::display() const {
    return QStringLiteral("%1 em %2:%3").arg(calledAeTitle, host).arg(port);
}

// A null assoc means no association is open. The network, once made, is kept for every later
// association.
struct DicomSender::Network {
    T_ASC_Network* net = nullptr;
    T_ASC_Association* assoc = nullptr;
    T_ASC_PresentationContextID presentation = 0;
};

DicomSender::DicomSender(ArchiveAddress address)
    : m_address(std::move(address)), m_network(std::make_unique<Network>()) {
    prepareNetworking();
}

// The association is released before the network it belongs to is dropped.
DicomSender::~DicomSender() {
    close();
    if (m_network->net)
        ASC_dropNetwork(&m_network->net);
}

void DicomSender::open() {
    Network& n = *m_network;
    // An open association is reused, which is what keeps one connection across a whole sending.
    if (n.assoc)
        return;
    OFCondition c = EC_Normal;
    if (!n.net) {
        // A requestor on port 0 only calls out; kConnectSeconds bounds the association
        // negotiation.
        c = ASC_initializeNetwork(NET_REQUESTOR, 0, kConnectSeconds, &n.net);
        if (c.bad())
            throw Error(QStringLiteral("A rede não pôde ser preparada para o envio ao arquivo DICOM: %1")
                            .arg(conditionText(c)));
    }
    T_ASC_Parameters* params = nullptr;
    c = ASC_createAssociationParameters(&params, ASC_DEFAULTMAXPDU);
    if (c.bad())
        throw Error(
            QStringLiteral("A conexão com o arquivo DICOM não pôde ser preparada: %1").arg(conditionText(c)));
    const std::string calling = m_address.callingAeTitle.toStdString();
    const std::string called = m_address.calledAeTitle.toStdString();
    const std::string peer = QStringLiteral("%1:%2").arg(m_address.host).arg(m_address.port).toStdString();
    ASC_setAPTitles(params, calling.c_str(), called.c_str(), nullptr);
    // OFFalse selects a plain TCP transport, without TLS.
    ASC_setTransportLayerType(params, OFFalse);
    ASC_setPresentationAddresses(params, OFStandard::getHostName().c_str(), peer.c_str());
    const char* syntaxes[] = {UID_JPEGProcess1TransferSyntax};
    // A single context, ID 1, offers only the JPEG Baseline syntax, because the objects are never
    // converted.
    ASC_addPresentationContext(params, 1, UID_VLPhotographicImageStorage, syntaxes, 1);

    // This DCMTK setting is global, so it bounds the TCP connect of every association in the
    // process.
    dcmConnectionTimeout.set(kConnectSeconds);
    c = ASC_requestAssociation(n.net, params, &n.assoc);
    if (c.bad()) {
        QString message;
        if (c == DUL_ASSOCIATIONREJECTED) {
            T_ASC_RejectParameters rejection{};
            ASC_getRejectParameters(params, &rejection);
            switch (rejection.reason) {
            case ASC_REASON_SU_CALLEDAETITLENOTRECOGNIZED:
                message =
                    QStringLiteral("O arquivo DICOM em %1:%2 recusou a conexão: não reconhece o título AE "
                                   "\"%3\" (AETitleDestino na seção [DICOM] do Velmo.ini).")
                        .arg(m_address.host)
                        .arg(m_address.port)
                        .arg(m_address.calledAeTitle);
                break;
            case ASC_REASON_SU_CALLINGAETITLENOTRECOGNIZED:
                message =
                    QStringLiteral("O arquivo DICOM %1 recusou a conexão: não reconhece esta estação, de "
                                   "título AE \"%2\" (AETitleLocal na seção [DICOM] do Velmo.ini). O "
                                   "administrador do arquivo precisa cadastrá-la.")
                        .arg(m_address.display(), m_address.callingAeTitle);
                break;
            default: {
                OFString reason;
                ASC_printRejectParameters(reason, &rejection);
                message = QStringLiteral("O arquivo DICOM %1 recusou a conexão:\r%2")
                              .arg(m_address.display(), QString::fromLocal8Bit(reason.c_str()).trimmed());
            }
            }
        } else {
            message = QStringLiteral("O arquivo DICOM %1 não respondeu: %2")
                          .arg(m_address.display(), conditionText(c));
        }
        // Once ASC_requestAssociation has made an association, destroying it also frees the
        // parameters; otherwise the parameters are freed alone. This keeps them from being freed
        // twice.
        if (n.assoc)
            ASC_destroyAssociation(&n.assoc);
        else
            ASC_destroyAssociationParameters(&params);
        // With assoc null again, the next store() tries a fresh association.
        n.assoc = nullptr;
        throw Error(message);
    }
    n.presentation = ASC_findAcceptedPresentationContextID(n.assoc, UID_VLPhotographicImageStorage,
                                                           UID_JPEGProcess1TransferSyntax);
    // A zero ID means the archive took the association but refused this class or syntax. It is
    // released so that the next attempt starts over.
    if (n.presentation == 0) {
        close();
        throw Error(
            QStringLiteral("O arquivo DICOM %1 não aceita imagens fotográficas (VL Photographic Image) em "
                           "JPEG Baseline.")
                .arg(m_address.display()));
    }
}

StoreAnswer DicomSender::store(DcmDataset& dataset, const QString& sopInstanceUid) {
    try {
        open();
    } catch (const Error& e) {
        // A failure to open counts as a lost connection, so the caller can treat the archive as
        // unreachable and try again later.
        return {false, e.message(), true};
    }
    Network& n = *m_network;
    T_DIMSE_C_StoreRQ request{};
    // Each request on the association gets the next message ID.
    request.MessageID = n.assoc->nextMsgID++;
    OFStandard::strlcpy(request.AffectedSOPClassUID, UID_VLPhotographicImageStorage,
                        sizeof request.AffectedSOPClassUID);
    // The UID holds only digits and dots, so Latin-1 carries it exactly; strlcpy keeps it within
    // the fixed buffer.
    OFStandard::strlcpy(request.AffectedSOPInstanceUID, sopInstanceUid.toLatin1().constData(),
                        sizeof request.AffectedSOPInstanceUID);
    request.DataSetType = DIMSE_DATASET_PRESENT;
    request.Priority = DIMSE_PRIORITY_MEDIUM;
    T_DIMSE_C_StoreRSP response{};
    DcmDataset* detail = nullptr;
    // DIMSE_NONBLOCKING with kAnswerSeconds makes the wait for the archive's response end after 60
    // seconds at most.
    const OFCondition c = DIMSE_storeUser(n.assoc, n.presentation, &request, nullptr, &dataset, nullptr,
                                          nullptr, DIMSE_NONBLOCKING, kAnswerSeconds, &response, &detail);
    // The status detail the archive may return is not used, but it is owned here and freed.
    delete detail;
    if (c.bad()) {
        // After a failed exchange the association's state is unknown, so it is aborted rather than
        // released.
        drop();
        return {false,
                QStringLiteral("A conexão com o arquivo DICOM %1 caiu: %2")
                    .arg(m_address.display(), conditionText(c)),
                true};
    }
    const Uint16 status = response.DimseStatus;
    // Success, and the warnings with which the archive still keeps the image (coercion of values,
    // elements left out, data set not matching the class).
    if (status == STATUS_Success || status == STATUS_STORE_Warning_CoercionOfDataElements ||
        status == STATUS_STORE_Warning_ElementsDiscarded ||
        status == STATUS_STORE_Warning_DataSetDoesNotMatchSOPClass)
        return {true, {}, false};
    // A refusal leaves the association usable, so connectionLost stays false. The status is
    // written as four zero-padded hex digits, such as 0110.
    return {false,
            QStringLiteral("O arquivo DICOM %1 não aceitou a imagem: %2 (estado 0x%3).")
                .arg(m_address.display(), QString::fromLatin1(DU_cstoreStatusString(status)))
                .arg(status, 4, 16, QLatin1Char('0')),
            false};
}

void DicomSender::close() {
    Network& n = *m_network;
    if (!n.assoc)
        return;
    // If an orderly release fails, the association is aborted instead, so it is always destroyed.
    if (ASC_releaseAssociation(n.assoc).bad())
        ASC_abortAssociation(n.assoc);
    ASC_destroyAssociation(&n.assoc);
    n.assoc = nullptr;
}

void DicomSender::drop() {
    Network& n = *m_network;
    if (!n.assoc)
        return;
    ASC_abortAssociation(n.assoc);
    ASC_destroyAssociation(&n.assoc);
    n.assoc = nullptr;
}

} // namespace sorvan::catalogue
