#pragma once

#include <QString>

namespace sorvan::data {

// A Windows-style initialisation file, read and written with the semantics of the Windows profile
// functions, because the file is shared with the rest of the laboratory system:
// - sections and keys compare case-insensitively; the first occurrence of a section or key counts;
// - a value is trimmed and loses one pair of enclosing quotes (single or double); there are no
//   escape sequences, so "D:\Imagens\" stays as written;
// - every access reads the file afresh; nothing is cached;
// - a write changes only its own line (adding the key at the end of its section, or the section at
//   the end of the file) and keeps every other byte: comments, order, unknown sections, line endings;
//   the file is replaced atomically.
class IniFile {
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // Missing file, section or key gives the default.
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // A value that is not a decimal integer (optionally signed, within 32 bits) gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue = 0) const;
    bool sectionExists(const QString& section) const;

    // Throws sorvan::Error when the file cannot be written, and refuses (sorvan::Error, nothing
    // written) a section, key or value holding a line break: it would add lines, keys or sections
    // of its own to a file the whole laboratory shares.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);

    // Whether `text` holds a character that ends a line in the file (carriage return or line feed).
    static bool breaksLine(const QString& text);

private:
    QString m_path;
};

} // namespace sorvan::data
