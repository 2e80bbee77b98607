#pragma once

#include <QString>
#include <optional>

namespace sorvan::data {

// The laboratory database keeps its text in Windows-1252. The first character of `text` that this
// character set cannot hold (an emoji, a Greek or Cyrillic letter, ...), whole even when it takes
// two UTF-16 units; nothing when every character fits.
std::optional<QString> characterOutsideDatabase(const QString& text);

} // namespace sorvan::data
