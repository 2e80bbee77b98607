/*
 * Turns the words after the program name into the exam number, two flags and a target path, using
 * exact, case-sensitive word matches.
 */
#include "camera/commandline.h"

namespace sorvan::camera {

CommandLine CommandLine::fromArguments(const QStringList& words) {
    // n counts from 1; a word beyond the list reads as empty.
    const auto word = [&](int n) { return n <= words.size() ? words[n - 1].trimmed() : QString(); };
    CommandLine line;
    line.stNrExame = word(1);
    line.bogUsaVelmo = word(2) != QLatin1String("TAVO");
    line.bogSorvan = word(3) != QLatin1String("DIARIO");
    line.stgCaminhoImagem = word(4);
    return line;
}

} // namespace sorvan::camera
