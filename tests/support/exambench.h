#pragma once

#include "catalogue/chooser/fmmensagemescolher.h"
#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/stages.h"
#include "tests/support/chooseranswer.h"
#include "tests/support/firebirdserver.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <memory>

namespace sorvan::test {

// One workstation's exam bench for the catalogue, filing and capture tests: a fresh laboratory,
// scripted dialogs and the data module of its exam session, with an exam open when one is named.
// With a server, the database is reached through it.
struct ExamBench {
    Laboratory lab;
    ScriptedDialogs dialogs;
    std::unique_ptr<catalogue::ExamSession> session;
    data::TdmVelmoImage* dm = nullptr;

    explicit ExamBench(const QString& exam = {}, const FirebirdServer* server = nullptr) {
        if (server)
            lab.writeIni(server->ini(lab.databasePath(), lab.imageRoot()));
        session = std::make_unique<catalogue::ExamSession>(settings(), dialogs);
        dm = &session->module();
        if (!exam.isEmpty())
            dm->openHeader(exam);
    }
    data::VelmoSettings settings() const { return data::VelmoSettings(lab.programFolder()); }

    int count(const QString& sqlText) const {
        return dm->multiUseQuery(data::Statement{sqlText, {}}).rows.at(0).at(0).toInt();
    }

    // Answers the next stage and piece chooser with `stage` and `piece`.
    void choose(const QString& stage, int piece) { answerChooser(dialogs, stage, piece); }
};

} // namespace sorvan::test
