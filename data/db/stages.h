#pragma once

#include <QString>
#include <array>

namespace sorvan::data {

// One work-up stage: the letter that names it everywhere, its name on screen, and its image table.
struct Stage {
    QString letter;
    QString name;        // as the chooser and the selected-image label show it
    QString table;       // image table of the stage
    QString orderColumn; // order number column; for reception the database-assigned row id
    int chooserIndex;    // item of the chooser's list
};

// The four stages in the chooser's order: "Recepção", "Conclusão", "Microscopia", "Macroscopia".
const std::array<Stage, 4>& stages();

// The one letter-to-table rule: "R", "C" and "I" give their own table; every other text, the empty
// text included, gives macroscopy. Exact, case-sensitive comparison.
const Stage& stageForLetter(const QString& letter);

} // namespace sorvan::data
