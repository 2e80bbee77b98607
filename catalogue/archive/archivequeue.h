#pragma once

#include <QString>
#include <vector>

namespace sorvan::catalogue {

// An image waiting to go to the archive: its exam and its stored name. What the archive receives
// (patient, stage, legend) is read from the database when it is sent.
struct QueuedImage {
    QString examNumber;
    QString storedName;
    bool operator==(const QueuedImage&) const = default;
};

// The images the automatic mode still has to send, kept in a small file in the user's data folder
// so that they survive a restart: one line per image, the exam number and the stored name separated
// by a tab, in UTF-8. Every call reads the file afresh under a lock, so that the workstation and
// the camera program may both add to it.
class ArchiveQueue {
public:
    explicit ArchiveQueue(QString filePath);
    // "fila-dicom.txt" in the user's data folder (~/.local/share/Brask/Sorvan/).
    static QString defaultPath();

    const QString& filePath() const { return m_filePath; }
    std::vector<QueuedImage> entries() const;
    int size() const { return int(entries().size()); }
    // Adds an image at the end unless it is waiting already. False when the file cannot be written.
    bool add(const QueuedImage& image);
    // Takes the given images out. False when the file cannot be written.
    bool remove(const std::vector<QueuedImage>& images);

private:
    std::vector<QueuedImage> read() const;
    bool write(const std::vector<QueuedImage>& images) const;

    QString m_filePath;
};

} // namespace sorvan::catalogue
