#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class QKeyEvent;

namespace sorvan::workstation {

// A monotonic clock in milliseconds; tests give one they move by hand.
using Clock = std::function<qint64()>;
Clock systemClock();

// A keyboard-wedge barcode reader types the whole code and Enter within this time from its first
// character; nobody types an exam number that fast.
inline constexpr qint64 kBarcodeReaderLimitMs = 150;

// What the laboratory is told when a code names no exam (the exam dialog and the main window alike).
QString examNotFoundText();

// Whether the key types a character into a text field; Shift, Ctrl, arrows, Home, End, Tab and
// shortcuts do not.
bool typesCharacter(const QKeyEvent& key);
// Whether the key ends an entry (Enter or Return).
bool endsEntry(const QKeyEvent& key);

// The reader rule, shared by the exam dialog and the main window: an entry is read by a reader
// when its first character and the Enter that ends it are at most kBarcodeReaderLimitMs apart.
class ReaderTiming {
public:
    explicit ReaderTiming(Clock clock = {});

    // The first character of an entry was typed (into an empty field, or over the whole text
    // selected): the timing starts now.
    void start() { m_first = m_clock(); }
    // The entry ended or was given up: the next character starts the timing again.
    void reset() { m_first.reset(); }
    bool started() const { return m_first.has_value(); }
    // Milliseconds since the entry's first character; 0 when none was typed.
    qint64 elapsed() const;
    // Whether the entry, ended now, came at a reader's speed.
    bool atReaderSpeed() const { return m_first && elapsed() <= kBarcodeReaderLimitMs; }
    qint64 now() const { return m_clock(); }

private:
    Clock m_clock;
    std::optional<qint64> m_first;
};

} // namespace sorvan::workstation
