#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

class DcmFileFormat;

namespace sorvan::catalogue {

// One image of an exam as the hospital's archive receives it: what the laboratory knows of it. The
// patient's name is the only personal data sent; the archive needs it to file the study.
struct ArchiveImage {
    QString path;        // the file (a path of the file system)
    QString storedName;  // IMAGEM, "2024\05\000123A11.jpg": the image's identity across workstations
    QString examNumber;  // NUMEXAME
    QString patientName; // NOME of the exam's header
    QString stage;       // "A", "I", "C" or "R"
    QString order;       // the stage's order number (IMAGENS_ID for reception)
    QString legend;      // DESCRICAO
};

// UIDs of the archive's objects, derived from the laboratory's own identities so that every workstation
// and every resend lands on the same objects. With a UID root (RaizUID, the laboratory's registered
// root) a UID is the root, the kind (1 study, 2 series, 3 instance) and a decimal number taken from a
// SHA-256 of the identity, as long as the 64 characters allow; without one it is a name-based UUID
// under 2.25 (the standard's root for UUID-derived UIDs).
class ArchiveUids {
public:
    // Throws sorvan::Error when `root` is not a UID or leaves less than 20 digits for the number.
    explicit ArchiveUids(const QString& root);

    // One study per exam.
    QString study(const QString& examNumber) const;
    // One series per stage of the exam.
    QString series(const QString& examNumber, const QString& stage) const;
    // One instance per stored name and picture: a resend of the same file gives the same UID, and a
    // picture saved anew under the same name (edited, or filed again after a removal) another one, as
    // the archive's rules require of changed pixels.
    QString instance(const QString& storedName, const QByteArray& fileDigest) const;

    // Whether `uid` is a well-formed UID: digits and dots, no empty or zero-led component, at most 64.
    static bool isValid(const QString& uid);

private:
    QString derive(int kind, const QByteArray& identity) const;

    QString m_root;
};

// The picture as the archive stores it: a VL Photographic Image (modality XC) whose pixel data is the
// JPEG stream itself, one fragment under the JPEG Baseline transfer syntax. A progressive or
// arithmetic-coded stream is rewritten as a baseline one from its own coefficients (no quality lost).
struct ArchiveObject {
    std::unique_ptr<DcmFileFormat> file;
    QString sopInstanceUid;
    ArchiveObject();
    ArchiveObject(ArchiveObject&&) noexcept;
    ArchiveObject& operator=(ArchiveObject&&) noexcept;
    ~ArchiveObject();
};

// Builds the object of `image`. Throws sorvan::Error, naming the file, when it cannot be read or is
// not a JPEG the archive can take.
ArchiveObject buildArchiveObject(const ArchiveImage& image, const ArchiveUids& uids);

} // namespace sorvan::catalogue
