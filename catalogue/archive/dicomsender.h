#pragma once

#include <QString>
#include <memory>

class DcmDataset;

namespace sorvan::data {
struct DicomSettings;
}

namespace sorvan::catalogue {

// Where the archive is and who speaks to it: [DICOM] of Velmo.ini, checked.
struct ArchiveAddress {
    QString host;
    quint16 port = 0;
    QString calledAeTitle;  // the archive's (AETitleDestino)
    QString callingAeTitle; // ours (AETitleLocal)

    // Throws sorvan::Error naming the key when a value cannot be used.
    static ArchiveAddress fromSettings(const data::DicomSettings& settings);
    QString display() const; // "ARQUIVO em pacs:104", for messages
};

// The archive's answer to one image.
struct StoreAnswer {
    bool accepted = false;
    // Why not, in the laboratory's words with the archive's own status or error.
    QString message;
    // The association is gone (archive down, connection lost): the next image needs a new one.
    bool connectionLost = false;
};

// One association with the archive, opened on the first image and kept for the next ones: the
// C-STORE of DICOM's network services (DCMTK's association and message layers). Used on one thread at
// a time; a blocked network call ends within the timeouts below.
class DicomSender {
public:
    explicit DicomSender(ArchiveAddress address);
    ~DicomSender(); // releases the association
    DicomSender(const DicomSender&) = delete;
    DicomSender& operator=(const DicomSender&) = delete;

    // Opens the association when none is open. Throws sorvan::Error, in the laboratory's words, when
    // the archive cannot be reached or refuses the association (the reason it gave, the AE titles).
    void open();
    // Sends one VL Photographic Image in the JPEG Baseline transfer syntax (opening first if needed).
    StoreAnswer store(DcmDataset& dataset, const QString& sopInstanceUid);
    // Releases the association, when one is open.
    void close();

    static constexpr int kConnectSeconds = 10;
    static constexpr int kAnswerSeconds = 60;

private:
    void drop();

    ArchiveAddress m_address;
    struct Network;
    std::unique_ptr<Network> m_network;
};

} // namespace sorvan::catalogue
