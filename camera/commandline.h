#pragma once

#include <QString>
#include <QStringList>

namespace sorvan::camera {

// The camera program's command line: exam number, variant word, mode word, target file. Sorvan
// starts it as `SorvanCamera <exam> VELMO SORVAN` (or TAVO for its second variant); a caller that
// wants the picture in a file of its own passes `<exam> <variant> DIARIO <target file>`. Read as
// the workstation reads its own (workstation::CommandLine): the fields keep the laboratory's names.
struct CommandLine {
    QString stNrExame;        // word 1 trimmed; empty when missing or blank
    bool bogUsaVelmo = true;  // false only for word 2 "TAVO" exactly: stage "R", piece 1, no chooser
    bool bogSorvan = true;    // false only for word 3 "DIARIO" exactly: path mode
    QString stgCaminhoImagem; // word 4 trimmed: the target file of path mode

    // `words`: the command line after the program's own name (word 1 first). Missing words count
    // as empty; words after the fourth are ignored.
    static CommandLine fromArguments(const QStringList& words);
};

} // namespace sorvan::camera
