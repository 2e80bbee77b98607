/*
 * Reads and writes single values of an INI-style file, rereading the whole file on every call and
 * rewriting it whole on every write. readLines splits the bytes into lines that keep their own
 * endings and judges the encoding once, UTF-8 when the whole file decodes cleanly, Windows-1252
 * otherwise. Lookups run on the decoded lines, and writeString edits the raw lines by the same
 * indices. Sections and keys match case-insensitively and the first match wins; lines not touched
 * go back byte for byte.
 */
#include "data/settings/inifile.h"

#include "platform/error.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>
#include <vector>

namespace sorvan::data {

namespace {

// One physical line of the file: its bytes without the ending, and the ending as found.
struct Line {
    QByteArray text;
    QByteArray ending;
};

struct Parsed {
    std::vector<Line> lines;
    bool utf8 = true; // whether the whole file is valid UTF-8; otherwise it is read as Windows-1252
};

Parsed readLines(const QString& path) {
    Parsed parsed;
    QFile file(path);
    // A file that cannot be opened reads as empty: reads give their defaults and a write starts a
    // new file.
    if (!file.open(QIODevice::ReadOnly))
        return parsed;
    const QByteArray data = file.readAll();
    QStringDecoder probe(QStringDecoder::Utf8);
    const QString decoded = probe.decode(data);
    Q_UNUSED(decoded);
    parsed.utf8 = !probe.hasError();

    qsizetype start = 0;
    while (start < data.size()) {
        // Splits on '\n' only; a trailing '\r' moves into the ending below, so "a\r\nb" gives "a"
        // with "\r\n" and "b" with no ending. Data ending in '\n' makes no extra empty line.
        qsizetype end = data.indexOf('\n', start);
        Line line;
        if (end < 0) {
            line.text = data.mid(start);
            start = data.size();
        } else {
            line.text = data.mid(start, end - start);
            line.ending = "\n";
            start = end + 1;
        }
        if (line.text.endsWith('\r')) {
            line.text.chop(1);
            line.ending.prepend('\r');
        }
        parsed.lines.push_back(std::move(line));
    }
    return parsed;
}

QString decode(const QByteArray& bytes, bool utf8) {
    if (utf8)
        return QString::fromUtf8(bytes);
    QStringDecoder cp1252("windows-1252");
    // Falls back to Latin-1 when the codec set lacks Windows-1252.
    return cp1252.isValid() ? QString(cp1252.decode(bytes)) : QString::fromLatin1(bytes);
}

QByteArray encode(const QString& text, bool utf8) {
    if (utf8)
        return text.toUtf8();
    QStringEncoder cp1252("windows-1252");
    return cp1252.isValid() ? QByteArray(cp1252.encode(text)) : text.toLatin1();
}

// "[name]" -> name, trimmed; anything else -> nothing.
std::optional<QString> sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// "key=value" -> key, trimmed; comments and lines without "=" -> nothing.
std::optional<QString> keyName(const QString& line) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';'))
        return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    // Also rejects a line that starts with '=', which has no key.
    if (eq <= 0)
        return std::nullopt;
    return t.left(eq).trimmed();
}

QString valueOf(const QString& line) {
    QString v = line.mid(line.indexOf('=') + 1).trimmed();
    // Strips one matching pair of quotes, single or double: "abc" in quotes gives abc, while a
    // lone quote stays.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section lives: the index of its header line and one past its last line.
struct SectionSpan {
    size_t header;
    size_t end;
};

std::optional<SectionSpan> findSection(const std::vector<QString>& lines, const QString& section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name || !same(*name, section))
            continue;
        size_t end = i + 1;
        // The section runs to the next header line or the end of the file.
        while (end < lines.size() && !sectionName(lines[end]))
            ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> findKey(const std::vector<QString>& lines, const SectionSpan& span,
                              const QString& key) {
    for (size_t i = span.header + 1; i < span.end; ++i) {
        const auto name = keyName(lines[i]);
        if (name && same(*name, key))
            return i;
    }
    return std::nullopt;
}

std::vector<QString> decodedLines(const Parsed& parsed) {
    std::vector<QString> result;
    result.reserve(parsed.lines.size());
    for (const Line& l : parsed.lines)
        result.push_back(decode(l.text, parsed.utf8));
    return result;
}

} // namespace

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    const std::vector<QString> lines = decodedLines(readLines(m_path));
    const auto span = findSection(lines, section);
    if (!span)
        return defaultValue;
    const auto at = findKey(lines, *span, key);
    return at ? valueOf(lines[*at]) : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    bool ok = false;
    // readString's empty default fails toInt, so a missing key yields defaultValue, as does text
    // like "12abc".
    const int value = readString(section, key).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(decodedLines(readLines(m_path)), section).has_value();
}

bool IniFile::breaksLine(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // Refused before the file is read: a break in section, key or value would split the entry over
    // lines that read back differently.
    if (breaksLine(section) || breaksLine(key) || breaksLine(value))
        throw Error(QStringLiteral("O valor \"%1\" não foi gravado em %2: contém uma quebra de linha, que o "
                                   "arquivo de configuração não pode guardar.")
                        .arg(QString(key)
                                 .replace(QLatin1Char('\r'), QLatin1Char(' '))
                                 .replace(QLatin1Char('\n'), QLatin1Char(' ')),
                             m_path));
    Parsed parsed = readLines(m_path);
    const std::vector<QString> lines = decodedLines(parsed);
    // New lines take the ending the file already uses; a new file gets the Windows ending.
    QByteArray ending = "\r\n";
    for (const Line& l : parsed.lines)
        if (!l.ending.isEmpty()) {
            ending = l.ending;
            break;
        }
    // Encoded like the rest of the file, so a Windows-1252 file stays Windows-1252; the entry has
    // no spaces around '='.
    const QByteArray entry = encode(key + '=' + value, parsed.utf8);

    // Insertions shift the raw lines while `lines` keeps the old indices; every index is taken
    // from `lines` before the first insertion, and only the header-then-entry case inserts twice,
    // at pos and pos + 1.
    auto insertAt = [&](size_t index, QByteArray text) {
        parsed.lines.insert(parsed.lines.begin() + qsizetype(index), Line{std::move(text), ending});
    };
    // The line before an insertion must end, or the new line would join it.
    auto terminate = [&](size_t index) {
        if (index > 0 && parsed.lines[index - 1].ending.isEmpty())
            parsed.lines[index - 1].ending = ending;
    };

    if (const auto span = findSection(lines, section)) {
        if (const auto at = findKey(lines, *span, key)) {
            // Only this line's text changes; its ending and every other line stay as read.
            parsed.lines[*at].text = entry;
        } else {
            // After the section's last non-blank line, so that a blank separator stays in place.
            size_t pos = span->end;
            while (pos > span->header + 1 && lines[pos - 1].trimmed().isEmpty())
                --pos;
            terminate(pos);
            insertAt(pos, entry);
        }
    } else {
        // A missing section goes at the end of the file, header first, then the entry.
        const size_t pos = parsed.lines.size();
        terminate(pos);
        insertAt(pos, encode('[' + section + ']', parsed.utf8));
        insertAt(pos + 1, entry);
    }

    QByteArray data;
    for (const Line& l : parsed.lines)
        data += l.text + l.ending;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo de configuração %1:\r%2")
                        .arg(m_path, file.errorString()));
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

} // namespace sorvan::data
