/*
 * Supplies the millisecond clock, the key tests and the not-found text behind the reader rule;
 * ReaderTiming measures time from its started first character, using the system clock unless given
 * one.
 */
#include "workstation/barcode/readertiming.h"

#include <QElapsedTimer>
#include <QKeyEvent>

namespace sorvan::workstation {

Clock systemClock() {
    return [] {
        // One shared static timer, started on its first read, gives every system clock the same
        // origin.
        static QElapsedTimer desde = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return desde.elapsed();
    };
}

QString examNotFoundText() {
    return QStringLiteral("Exame não encontrado, provavelmente o exame está em outra etapa. Procure usando "
                          "a janela de situação.");
}

bool typesCharacter(const QKeyEvent& key) {
    const QString text = key.text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool endsEntry(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// An empty Clock becomes the system clock, so m_clock can always be called.
ReaderTiming::ReaderTiming(Clock clock) : m_clock(clock ? std::move(clock) : systemClock()) {}

qint64 ReaderTiming::elapsed() const {
    return m_first ? m_clock() - *m_first : 0;
}

} // namespace sorvan::workstation
