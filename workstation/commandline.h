#pragma once

#include <QString>
#include <QStringList>

namespace sorvan::workstation {

// Sorvan's command line: ⟨exam number⟩ [⟨variant word⟩]; further words are ignored.
struct LinhaComando {
    bool temExame = false;   // at least one argument: open that exam at start
    QString numExame;        // word 1, unchanged (not trimmed)
    bool bogUsaVelmo = true; // false only for the exact word "TAVO" (second product variant)

    // `arguments` without the program's own name.
    static LinhaComando ler(const QStringList& arguments);
};

} // namespace sorvan::workstation
