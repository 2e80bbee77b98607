#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

class QImage;

namespace sorvan::catalogue {

// The namespace of our own XMP properties, and its usual prefix.
inline constexpr char kExamXmpNamespace[] = "http://ns.sorvan.org/exam/1.0/";
inline constexpr char kExamXmpPrefix[] = "sorvan";

// What a picture file says of the exam it was filed into, inside the file itself as XMP metadata, so
// that a picture moved or copied into another exam's row can be told, and other tools (exiftool,
// exiv2, digiKam) show it. Nothing of the patient goes into the file: the exam number leads to the
// patient only through the laboratory's database.
struct ExamIdentity {
    QString numExame;    // also written as the standard dc:identifier
    QString etapa;       // stage letter: "A", "I", "C" or "R"
    int peca = 0;        // piece
    int ordem = 0;       // order number, as in the file's name
    QDateTime filedAt;   // when it was filed
    QString workstation; // host name of the computer that filed it
    QString program;     // the program that filed it ("Sorvan", "SorvanCamera")

    bool operator==(const ExamIdentity&) const = default;
};

// The XMP packet of `identity`, written by the metadata library (exiv2). Throws sorvan::Error when
// the library cannot write it.
QByteArray examIdentityXmp(const ExamIdentity& identity);
// The identity an XMP packet holds; nothing when the packet holds none of ours (older images, other
// programs' files) or cannot be read. Safe on any thread.
std::optional<ExamIdentity> examIdentityFromXmp(const QByteArray& packet);
// The identity of a decoded picture (see kXmpTextKey), or of the JPEG file at `path`.
std::optional<ExamIdentity> examIdentityOf(const QImage& picture);
std::optional<ExamIdentity> examIdentityOfFile(const QString& path);

// The identity of a filing done now by this program on this computer.
ExamIdentity identityFiledNow(const QString& exam, const QString& stage, int piece, int order);

// Whether a picture that says it belongs to exam `embedded` is out of place in exam `open`. A picture
// that says nothing (empty) is never out of place.
bool belongsElsewhere(const QString& embedded, const QString& open);

} // namespace sorvan::catalogue
