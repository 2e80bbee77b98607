#pragma once

#include <QString>
#include <QStringList>

namespace sorvan::workstation {

// Sorvan's command line: ⟨exam number⟩ [⟨variant word⟩]; further words are ignored. Read as the
// camera program reads its own (camera::CommandLine): the fields keep the laboratory's names.
struct CommandLine {
    bool hasExam = false;    // at least one argument: open that exam at start
    QString examNumber;      // word 1, unchanged (not trimmed)
    bool bogUsaVelmo = true; // false only for the exact word "TAVO" (second product variant)

    // `words`: the command line after the program's own name (word 1 first).
    static CommandLine fromArguments(const QStringList& words);
};

} // namespace sorvan::workstation
