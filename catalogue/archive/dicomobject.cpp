/*
 * Turns one laboratory image into the DICOM object the archive stores, and derives the UIDs that
 * place it in a study, series and instance. ArchiveUids builds each UID from an exam number, a
 * stage, or a stored name plus file digest. With a root, it uses a decimal number cut from a
 * SHA-256; without one, a name-based UUID under 2.25. buildArchiveObject reads the file, checks
 * the JPEG (rewriting it as baseline when needed), fills the attributes through the put helpers
 * and wraps the stream as a single encapsulated fragment. Every failure reaches the caller as
 * sorvan::Error with a message for the user.
 */
#include "catalogue/archive/dicomobject.h"

#include "data/db/stages.h"
#include "platform/error.h"
#include "platform/jpeg/jpegstream.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcuid.h>

namespace sorvan::catalogue {

namespace {

// The most characters a UID may have; derive() and the constructor's room check both count against
// it.
constexpr int kUidLength = 64;
constexpr int kFewestDigits = 20; // about 66 bits: no two of a laboratory's images meet

// The decimal digits of a big-endian unsigned number.
QString decimal(QByteArray number) {
    QString digits;
    auto* b = reinterpret_cast<uchar*>(number.data());
    for (;;) {
        bool zero = true;
        int rest = 0;
        for (qsizetype i = 0; i < number.size(); ++i) {
            const int value = rest * 256 + b[i];
            b[i] = uchar(value / 10);
            rest = value % 10;
            zero = zero && b[i] == 0;
        }
        digits.prepend(QChar(u'0' + rest));
        if (zero)
            return digits;
    }
}

// A value of a text attribute: the archive splits values at backslashes.
std::string textValue(const QString& text) {
    return QString(text).replace(QLatin1Char('\\'), QLatin1Char(' ')).toStdString();
}

// A person's name as one component: "^" separates the parts of a DICOM name and the laboratory keeps
// the whole name in one field.
std::string personName(const QString& name) {
    // simplified() collapses the spaces left where "^" stood and trims the ends, so "Maria ^
    // Silva" becomes "Maria Silva".
    return textValue(QString(name).replace(QLatin1Char('^'), QLatin1Char(' ')).simplified());
}

// The work-up order of the stages, as the archive numbers the series.
int seriesNumber(const QString& stage) {
    // Several letters can share number 2, but their series stay apart because the series UID is
    // derived from the stage letter itself.
    if (stage == QLatin1String("R"))
        return 1;
    if (stage == QLatin1String("I"))
        return 3;
    if (stage == QLatin1String("C"))
        return 4;
    return 2; // macroscopy, and any other letter as the stage table reads it
}

// Turns a DCMTK failure into Error, so building stops at the first attribute that cannot be set
// and the message carries DCMTK's condition text.
void put(DcmDataset& ds, const DcmTagKey& tag, const std::string& value) {
    const OFCondition c = ds.putAndInsertString(tag, value.c_str());
    if (c.bad())
        throw Error(
            QStringLiteral("O objeto DICOM não pôde ser montado: %1").arg(QString::fromLatin1(c.text())));
}

void put(DcmDataset& ds, const DcmTagKey& tag, Uint16 value) {
    const OFCondition c = ds.putAndInsertUint16(tag, value);
    if (c.bad())
        throw Error(
            QStringLiteral("O objeto DICOM não pôde ser montado: %1").arg(QString::fromLatin1(c.text())));
}

} // namespace

// An empty root is accepted; derive() then uses the UUID form under 2.25.
ArchiveUids::ArchiveUids(const QString& root) : m_root(root.trimmed()) {
    if (m_root.isEmpty())
        return;
    if (!isValid(m_root))
        throw Error(QStringLiteral(
                        "A raiz de UID \"%1\" (RaizUID na seção [DICOM] do Velmo.ini) não é um UID válido: "
                        "só algarismos e pontos, sem componente vazio nem começado por zero.")
                        .arg(m_root));
    // The 3 reserved characters are the two dots and the one-digit kind. A root of 41 characters
    // leaves 64 − 41 − 3 = 20 digits and passes; one of 42 leaves 19 and is refused, and the
    // message states the limit as 41.
    if (kUidLength - m_root.size() - 3 < kFewestDigits)
        throw Error(
            QStringLiteral("A raiz de UID \"%1\" (RaizUID na seção [DICOM] do Velmo.ini) é longa demais: "
                           "deve ter no máximo %2 caracteres.")
                .arg(m_root)
                .arg(kUidLength - 3 - kFewestDigits));
}

bool ArchiveUids::isValid(const QString& uid) {
    // Each component must be "0" or start with a non-zero digit. The expression is static, so it
    // is compiled once.
    static const QRegularExpression form(QStringLiteral("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*$"));
    return uid.size() <= kUidLength && form.match(uid).hasMatch();
}

QString ArchiveUids::derive(int kind, const QByteArray& identity) const {
    // The kind and a newline go in front of the identity, so the same identity bytes used for a
    // study and for an instance never give the same UID.
    const QByteArray named = QByteArray::number(kind) + '\n' + identity;
    if (m_root.isEmpty()) {
        // A name-based UUID (version 5) in its decimal form under 2.25.
        static const QUuid space(QStringLiteral("{8b1f4c2e-5a63-4f0e-9d1c-3e7a52c90b14}"));
        // The 16 UUID bytes give at most 39 decimal digits, so this UID stays within 44
        // characters, well under 64.
        return QStringLiteral("2.25.") + decimal(QUuid::createUuidV5(space, named).toRfc4122());
    }
    // Only the first 128 bits of the digest are used; left() then keeps the leading digits that
    // fit. With root "1.2.3", 56 digits are allowed, so all of them (at most 39) are kept; with a
    // 41-character root, only 20 are.
    const QByteArray digest = QCryptographicHash::hash(named, QCryptographicHash::Sha256).left(16);
    const QString number = decimal(digest).left(kUidLength - int(m_root.size()) - 3);
    return m_root + QLatin1Char('.') + QString::number(kind) + QLatin1Char('.') + number;
}

QString ArchiveUids::study(const QString& examNumber) const {
    return derive(1, examNumber.toUtf8());
}

QString ArchiveUids::series(const QString& examNumber, const QString& stage) const {
    return derive(2, examNumber.toUtf8() + '\n' + stage.toUtf8());
}

QString ArchiveUids::instance(const QString& storedName, const QByteArray& fileDigest) const {
    return derive(3, storedName.toUtf8() + '\n' + fileDigest.toHex());
}

// These members are defined here, where dcfilefo.h makes DcmFileFormat complete, because
// unique_ptr needs the complete type to move and delete it.
ArchiveObject::ArchiveObject() = default;
ArchiveObject::ArchiveObject(ArchiveObject&&) noexcept = default;
ArchiveObject& ArchiveObject::operator=(ArchiveObject&&) noexcept = default;
ArchiveObject::~ArchiveObject() = default;

ArchiveObject buildArchiveObject(const ArchiveImage& image, const ArchiveUids& uids) {
    const QString shown = QDir::toNativeSeparators(image.path);
    QFile file(image.path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("O arquivo %1 não pôde ser lido: %2").arg(shown, file.errorString()));
    const QByteArray original = file.readAll();
    // readAll() does not report a failure by itself, so the device's error is checked afterwards.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("O arquivo %1 não pôde ser lido: %2").arg(shown, file.errorString()));
    // The modification time becomes ContentDate and ContentTime below.
    const QDateTime modified = QFileInfo(file).lastModified();
    file.close();

    std::optional<JpegHeader> header = readJpegHeader(original);
    if (!header)
        throw Error(QStringLiteral("O arquivo %1 não é uma imagem JPEG.").arg(shown));
    if (header->precision != 8 || (header->components != 1 && header->components != 3))
        throw Error(
            QStringLiteral("A imagem %1 não pode ir ao arquivo DICOM: só JPEG de 8 bits, em cores ou em "
                           "tons de cinza, é aceito.")
                .arg(shown));
    // A rewritten stream is read again so that the dimensions and colour flags written below
    // describe the bytes actually sent.
    QByteArray stream = original;
    if (!header->baseline) {
        stream = rewriteJpegAsBaseline(original);
        header = readJpegHeader(stream);
        if (!header || !header->baseline)
            throw Error(QStringLiteral("A imagem %1 não pôde ser regravada como JPEG Baseline.").arg(shown));
    }

    ArchiveObject object;
    object.file = std::make_unique<DcmFileFormat>();
    DcmDataset& ds = *object.file->getDataset();
    // The digest covers the file as it lies on disk, not the rewritten stream, so resending an
    // unchanged progressive file still yields the same instance UID.
    const QByteArray digest = QCryptographicHash::hash(original, QCryptographicHash::Sha256);
    object.sopInstanceUid = uids.instance(image.storedName, digest);

    put(ds, DCM_SpecificCharacterSet, "ISO_IR 192"); // UTF-8: names and legends keep their accents
    put(ds, DCM_SOPClassUID, UID_VLPhotographicImageStorage);
    put(ds, DCM_SOPInstanceUID, object.sopInstanceUid.toStdString());
    // Patient: the name alone.
    put(ds, DCM_PatientName, personName(image.patientName));
    // Patient ID, birth date and sex are written as present but empty, so no personal data beyond
    // the name leaves the laboratory.
    put(ds, DCM_PatientID, "");
    put(ds, DCM_PatientBirthDate, "");
    put(ds, DCM_PatientSex, "");
    // Study: the exam.
    put(ds, DCM_StudyInstanceUID, uids.study(image.examNumber).toStdString());
    put(ds, DCM_AccessionNumber, textValue(image.examNumber));
    put(ds, DCM_StudyID, textValue(image.examNumber));
    put(ds, DCM_StudyDate, "");
    put(ds, DCM_StudyTime, "");
    put(ds, DCM_ReferringPhysicianName, "");
    // Series: the stage.
    put(ds, DCM_Modality, "XC");
    put(ds, DCM_SeriesInstanceUID, uids.series(image.examNumber, image.stage).toStdString());
    put(ds, DCM_SeriesNumber, std::to_string(seriesNumber(image.stage)));
    put(ds, DCM_SeriesDescription, textValue(data::stageForLetter(image.stage).name));
    put(ds, DCM_Manufacturer, "");
    // Image.
    put(ds, DCM_InstanceNumber, textValue(image.order.trimmed()));
    put(ds, DCM_ImageType, "ORIGINAL\\PRIMARY");
    put(ds, DCM_ContentDate, modified.toString(QStringLiteral("yyyyMMdd")).toStdString());
    put(ds, DCM_ContentTime, modified.toString(QStringLiteral("HHmmss")).toStdString());
    if (!image.legend.isEmpty())
        put(ds, DCM_ImageComments, image.legend.toStdString()); // LT keeps backslashes and line breaks
    put(ds, DCM_LossyImageCompression, "01");
    put(ds, DCM_LossyImageCompressionMethod, "ISO_10918_1");
    if (ds.insertEmptyElement(DCM_AcquisitionContextSequence).bad())
        throw Error(QStringLiteral("O objeto DICOM não pôde ser montado."));
    // Pixels: the JPEG stream itself.
    put(ds, DCM_SamplesPerPixel, Uint16(header->components));
    // One component is grey; with three, an RGB-flagged stream is RGB, otherwise YCbCr, marked
    // 4:2:2 when the chroma is subsampled.
    put(ds, DCM_PhotometricInterpretation,
        header->components == 1 ? "MONOCHROME2"
        : header->rgb           ? "RGB"
        : header->subsampled    ? "YBR_FULL_422"
                                : "YBR_FULL");
    if (header->components == 3)
        put(ds, DCM_PlanarConfiguration, Uint16(0));
    put(ds, DCM_Rows, Uint16(header->height));
    put(ds, DCM_Columns, Uint16(header->width));
    put(ds, DCM_BitsAllocated, Uint16(8));
    put(ds, DCM_BitsStored, Uint16(8));
    put(ds, DCM_HighBit, Uint16(7));
    put(ds, DCM_PixelRepresentation, Uint16(0));

    // One frame in one fragment after an empty offset table; a fragment has an even length, so an odd
    // stream gets one padding byte after its end marker.
    if (stream.size() % 2 != 0)
        stream.append('\0');
    // The raw new objects are handed over: the sequence takes ownership of its items, and the
    // dataset takes the pixel element (replacing any old one).
    auto* sequence = new DcmPixelSequence(DCM_PixelSequenceTag);
    sequence->insert(new DcmPixelItem(DCM_PixelItemTag)); // the basic offset table, empty
    auto* fragment = new DcmPixelItem(DCM_PixelItemTag);
    fragment->putUint8Array(reinterpret_cast<const Uint8*>(stream.constData()), Uint32(stream.size()));
    sequence->insert(fragment);
    auto* pixels = new DcmPixelData(DCM_PixelData);
    pixels->putOriginalRepresentation(EXS_JPEGProcess1, nullptr, sequence);
    ds.insert(pixels, true);
    // This makes the dataset report JPEG Baseline as its own transfer syntax, matching the
    // encapsulated pixels, so it can be sent as it is.
    ds.updateOriginalXfer();
    return object;
}

} // namespace sorvan::catalogue
