/*
 * Tests chooseStageAndPiece and its dialog TfmMensagemEscolher, which ask which stage and piece a
 * picture being filed belongs to. ScriptedDialogs plays the dialog through a queued callback and
 * records every prompt shown. Each test can therefore check both the returned StageChoice and
 * which chooser or warning prompts appeared. The tests cover four cases: stage preselection from
 * the exam state, a required choice when the state is not a stage letter, the piece spin's bounds
 * for a given piece count, and closing the dialog without a choice.
 */
#include "catalogue/chooser/fmmensagemescolher.h"
#include "data/db/dmvelmoimage.h"
#include "tests/support/scripteddialogs.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace sorvan;
using namespace sorvan::catalogue;

class TestChooser : public QObject {
    Q_OBJECT
private slots:
    // Each exam state that is itself a stage letter (R, C, I, A) must come back unchanged as the
    // chosen stage.
    void enterConfirmsThePreselection_data() {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("etapa");
        QTest::newRow("reception") << "R"
                                   << "R";
        QTest::newRow("conclusion") << "C"
                                    << "C";
        QTest::newRow("microscopy") << "I"
                                    << "I";
        QTest::newRow("macroscopy") << "A"
                                    << "A";
    }
    void enterConfirmsThePreselection() {
        QFETCH(QString, estado);
        ScriptedDialogs dialogs;
        dialogs.answerDialog([](QDialog& d) {
            d.show();
            // Pressing Return alone accepts the dialog. So the preselected stage and the initial
            // piece 1 must already be a valid answer with no edit.
            QTest::keyClick(&d, Qt::Key_Return);
            return d.result();
        });
        // The header gives a piece count of 2 and the state under test as the exam's state.
        const StageChoice answer =
            chooseStageAndPiece(dialogs, data::ExamHeader{"000123", "José", 2, estado});
        QTEST(answer.stage, "etapa");
        QCOMPARE(answer.piece, 1);
        // Exactly one prompt is recorded: the chooser itself, with no warning added.
        QCOMPARE(dialogs.prompts().size(), size_t(1)); // the chooser itself, no warning
        QCOMPARE(dialogs.prompts()[0].title, QStringLiteral("Escolher"));
    }

    void otherStateMustBeChosen() {
        ScriptedDialogs dialogs;
        dialogs.answerDialog([&](QDialog& d) {
            auto& chooser = static_cast<TfmMensagemEscolher&>(d);
            // QCOMPARE returns from its enclosing function when it fails. Wrapping it in an
            // immediately called lambda keeps that bare return inside the lambda, so the callback
            // can still return an int.
            [&] { QCOMPARE(chooser.stageCombo()->currentIndex(), -1); }();
            // With no stage index selected, the continue click raises the warning and leaves the
            // dialog open, so its result is still Rejected.
            chooser.continueButton()->click(); // nothing chosen: warning, dialog stays
            [&] { QCOMPARE(chooser.result(), int(QDialog::Rejected)); }();
            // Combo index 1 is stage C, as the asserted answer shows.
            chooser.stageCombo()->setCurrentIndex(1);
            chooser.pieceSpin()->setValue(2);
            chooser.continueButton()->click();
            return chooser.result();
        });
        // State "L" is not a stage letter, so nothing is preselected and the combo starts at -1.
        const StageChoice answer = chooseStageAndPiece(dialogs, data::ExamHeader{"000999", "Sérgio", 2, "L"});
        QCOMPARE(answer.stage, QStringLiteral("C"));
        QCOMPARE(answer.piece, 2);
        const auto warnings = dialogs.prompts(ScriptedDialogs::Kind::Message);
        QCOMPARE(warnings.size(), size_t(1));
        QCOMPARE(warnings[0].title, QStringLiteral("Escolha obrigatória"));
        QCOMPARE(warnings[0].icon, QMessageBox::Warning);
        QCOMPARE(warnings[0].text,
                 QStringLiteral("Não foi escolhido a qual Etapa ou Peça pertence a imagem selecionada."));
    }

    // Each row gives a piece count, whether the spin should be enabled, and its expected maximum.
    // With fewer than two pieces the spin is disabled and its maximum stays 2. With 3 pieces it is
    // enabled up to 3.
    void pieceLimits_data() {
        QTest::addColumn<int>("qtdPecas");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("maximum");
        QTest::newRow("one piece: disabled at 1") << 1 << false << 2;
        QTest::newRow("three pieces") << 3 << true << 3;
        QTest::newRow("no pieces: piece 1") << 0 << false << 2;
        QTest::newRow("negative count: piece 1") << -1 << false << 2;
    }
    void pieceLimits() {
        QFETCH(int, qtdPecas);
        ScriptedDialogs dialogs;
        TfmMensagemEscolher chooser(dialogs);
        chooser.preparePiece(qtdPecas);
        QTEST(chooser.pieceSpin()->isEnabled(), "enabled");
        QTEST(chooser.pieceSpin()->maximum(), "maximum");
        QCOMPARE(chooser.pieceSpin()->minimum(), 1);
        // QSpinBox clamps an out-of-range value, so -1 becomes the minimum 1 and piece() reads 1.
        // Likewise 99 becomes the maximum on the enabled spin.
        chooser.pieceSpin()->setValue(-1);
        QCOMPARE(chooser.piece(), 1);
        if (chooser.pieceSpin()->isEnabled()) {
            chooser.pieceSpin()->setValue(99);
            QCOMPARE(chooser.piece(), chooser.pieceSpin()->maximum());
        }
    }

    // An exam whose request gives no piece count (0, missing, or a negative number) still files on
    // piece 1: the choice can be confirmed and never names piece 0 or -1.
    void examWithoutPieceCountFilesOnPieceOne_data() {
        QTest::addColumn<int>("qtdPecas");
        QTest::newRow("none") << 0;
        QTest::newRow("negative") << -1;
    }
    void examWithoutPieceCountFilesOnPieceOne() {
        QFETCH(int, qtdPecas);
        ScriptedDialogs dialogs;
        dialogs.answerDialog([](QDialog& d) {
            auto& chooser = static_cast<TfmMensagemEscolher&>(d);
            // Setting -5 is clamped to 1 even though the spin is disabled for these counts (see
            // pieceLimits). The answer can therefore never name piece 0 or a negative piece.
            chooser.pieceSpin()->setValue(-5);
            chooser.continueButton()->click();
            return chooser.result();
        });
        const StageChoice answer =
            chooseStageAndPiece(dialogs, data::ExamHeader{"001000", "", qtdPecas, "A"});
        QCOMPARE(answer.stage, QStringLiteral("A"));
        QCOMPARE(answer.piece, 1);
        // No warning appears, because stage A is preselected from the state and piece 1 is valid.
        QCOMPARE(dialogs.prompts(ScriptedDialogs::Kind::Message).size(), size_t(0));
    }

    void closingByTheFrameGivesNoStage() {
        ScriptedDialogs dialogs;
        dialogs.answerDialog([](QDialog& d) {
            d.show();
            // Closing a shown dialog by its frame rejects it. chooseStageAndPiece then returns an
            // empty stage, which callers can test to abandon the filing.
            d.close();
            return d.result();
        });
        const StageChoice answer = chooseStageAndPiece(dialogs, data::ExamHeader{"000123", "José", 2, "A"});
        QVERIFY(answer.stage.isEmpty());
    }
};

QTEST_MAIN(TestChooser)
#include "test_chooser.moc"
