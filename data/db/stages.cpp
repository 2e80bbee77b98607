/*
 * Keeps the four work-up stages in one static table, built on the first call, and the one rule
 * that turns a stage letter into a stage; the statement builders find every table through it.
 */
#include "data/db/stages.h"

namespace sorvan::data {

const std::array<Stage, 4>& stages() {
    static const std::array<Stage, 4> all = {{
        {QStringLiteral("R"), QStringLiteral("Recepção"), QStringLiteral("IMAGENS"),
         QStringLiteral("IMAGENS_ID"), 0},
        {QStringLiteral("C"), QStringLiteral("Conclusão"), QStringLiteral("IMAGENSCONC"),
         QStringLiteral("IMCO_NR_IMAGEM"), 1},
        {QStringLiteral("I"), QStringLiteral("Microscopia"), QStringLiteral("IMAGENSMICRO"),
         QStringLiteral("IMMI_NR_IMAGEM"), 2},
        {QStringLiteral("A"), QStringLiteral("Macroscopia"), QStringLiteral("IMAGENSMACRO"),
         QStringLiteral("IMMA_NR_IMAGEM"), 3},
    }};
    return all;
}

const Stage& stageForLetter(const QString& letter) {
    for (const Stage& s : stages())
        if (s.letter == letter && s.letter != QLatin1String("A"))
            return s;
    // Reached for "A", which the loop skips, and for the empty text or any other letter:
    // macroscopy.
    return stages()[3];
}

} // namespace sorvan::data
