#include "data/db/charset.h"

#include <QStringView>
#include <algorithm>
#include <iterator>

namespace sorvan::data {

namespace {

// The characters Windows-1252 places at 0x80..0x9F instead of the control characters of Latin-1
// (five positions of that row hold nothing).
constexpr char32_t kWindowsRow[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                    0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};

bool fitsInDatabase(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return true;
    return std::find(std::begin(kWindowsRow), std::end(kWindowsRow), c) != std::end(kWindowsRow);
}

} // namespace

std::optional<QString> characterOutsideDatabase(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            return text.mid(i, 2);
        if (c.isSurrogate() || !fitsInDatabase(c.unicode()))
            return QString(c);
    }
    return std::nullopt;
}

} // namespace sorvan::data
