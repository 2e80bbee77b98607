#pragma once

#include "data/chooser/mensagemescolher.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/stages.h"
#include "platform/dialogs/scripteddialogs.h"
#include "tests/support/firebirdserver.h"
#include "tests/support/laboratory.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <memory>

namespace sorvan::test {

// One workstation's bench for the catalogue tests: a fresh laboratory, scripted dialogs and the data
// module, with an exam open when one is named. With a server, the database is reached through it.
struct Bancada {
    Laboratory lab;
    ScriptedDialogs dialogs;
    std::unique_ptr<data::TdmVelmoImage> dm;

    explicit Bancada(const QString& exame = {}, const FirebirdServer* servidor = nullptr) {
        if (servidor)
            lab.writeIni(servidor->ini(lab.databasePath(), lab.imageRoot()));
        dm = std::make_unique<data::TdmVelmoImage>(settings(), dialogs);
        if (!exame.isEmpty())
            dm->abrirCabecalho(exame);
    }
    data::VelmoSettings settings() const { return data::VelmoSettings(lab.programFolder()); }

    int contar(const QString& sqlText) const {
        return dm->consultaMultiUso(data::Statement{sqlText, {}}).rows.at(0).at(0).toInt();
    }

    // Answers the next stage and piece chooser with `etapa` and `peca`.
    void escolher(const QString& etapa, int peca) { escolherEm(dialogs, etapa, peca); }
    static void escolherEm(ScriptedDialogs& dialogs, const QString& etapa, int peca) {
        dialogs.answerDialog([etapa, peca](QDialog& d) {
            auto& chooser = static_cast<data::TfmMensagemEscolher&>(d);
            chooser.comboEtapa()->setCurrentIndex(data::stageForLetter(etapa).chooserIndex);
            chooser.spinPeca()->setValue(peca);
            chooser.botaoContinuar()->click();
            return chooser.result();
        });
    }
};

} // namespace sorvan::test
