#pragma once

#include "catalogue/chooser/fmmensagemescolher.h"
#include "data/db/stages.h"
#include "tests/support/scripteddialogs.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <functional>

namespace sorvan::test {

// Answers the next stage and piece chooser of a filing with the stage of `letter` and `piece`, as
// the user would: the list, the piece field, "Continuar". `meanwhile` runs first, while the chooser
// is open (a test that checks what the program does in the meantime).
inline void answerChooser(ScriptedDialogs& dialogs, const QString& letter, int piece,
                          std::function<void()> meanwhile = {}) {
    dialogs.answerDialog([letter, piece, meanwhile](QDialog& d) {
        if (meanwhile)
            meanwhile();
        auto& chooser = static_cast<catalogue::TfmMensagemEscolher&>(d);
        chooser.stageCombo()->setCurrentIndex(data::stageForLetter(letter).chooserIndex);
        chooser.pieceSpin()->setValue(piece);
        chooser.continueButton()->click();
        return chooser.result();
    });
}

} // namespace sorvan::test
