/*
 * Tests the stage-and-piece chooser. `escolherEtapaPeca` opens a `TfmMensagemEscolher` through
 * `ScriptedDialogs`, whose `answerDialog` callback drives the dialog and returns its result, while
 * `prompts()` records every dialog and message box shown. The cases check four things: Return
 * confirms a preselected stage, a state with no preselection forces a choice guarded by a warning,
 * the piece count limits the piece spin box, and closing the frame yields no stage.
 */
#include "data/chooser/mensagemescolher.h"
#include "data/db/dmvelmoimage.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace sorvan;
using namespace sorvan::data;

class TestChooser : public QObject {
    Q_OBJECT
private slots:
    // Each state in these rows preselects the stage of the same letter, so one Return is enough to
    // confirm it, with piece 1.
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
            QTest::keyClick(&d, Qt::Key_Return);
            return d.result();
        });
        const EscolhaEtapa answer = escolherEtapaPeca(dialogs, ExamHeader{"000123", "José", 2, estado});
        QTEST(answer.etapa, "etapa");
        QCOMPARE(answer.peca, 1);
        QCOMPARE(dialogs.prompts().size(), size_t(1)); // the chooser itself, no warning
        QCOMPARE(dialogs.prompts()[0].title, QStringLiteral("Escolher"));
    }

    void otherStateMustBeChosen() {
        ScriptedDialogs dialogs;
        dialogs.answerDialog([&](QDialog& d) {
            auto& chooser = static_cast<TfmMensagemEscolher&>(d);
            // The immediately invoked lambdas give QCOMPARE a void function to return from on
            // failure, since the callback itself must return an int.
            [&] { QCOMPARE(chooser.comboEtapa()->currentIndex(), -1); }();
            chooser.botaoContinuar()->click(); // nothing chosen: warning, dialog stays
            [&] { QCOMPARE(chooser.result(), int(QDialog::Rejected)); }();
            chooser.comboEtapa()->setCurrentIndex(1);
            chooser.spinPeca()->setValue(2);
            chooser.botaoContinuar()->click();
            return chooser.result();
        });
        // State "L" preselects nothing, so the combo starts at index -1; after the warning, index
        // 1 picks stage "C" and the spin box picks piece 2.
        const EscolhaEtapa answer = escolherEtapaPeca(dialogs, ExamHeader{"000999", "Sérgio", 2, "L"});
        QCOMPARE(answer.etapa, QStringLiteral("C"));
        QCOMPARE(answer.peca, 2);
        const auto warnings = dialogs.prompts(ScriptedDialogs::Kind::Message);
        QCOMPARE(warnings.size(), size_t(1));
        QCOMPARE(warnings[0].title, QStringLiteral("Escolha obrigatória"));
        QCOMPARE(warnings[0].icon, QMessageBox::Warning);
        QCOMPARE(warnings[0].text,
                 QStringLiteral("Não foi escolhido a qual Etapa ou Peça pertence a imagem selecionada."));
    }

    void pieceLimits_data() {
        QTest::addColumn<int>("qtdPecas");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("maximum");
        // With one piece the spin box is disabled, yet its maximum is 2; with no pieces the
        // maximum is 0.
        QTest::newRow("one piece: disabled at 1") << 1 << false << 2;
        QTest::newRow("three pieces") << 3 << true << 3;
        QTest::newRow("no pieces: maximum 0") << 0 << true << 0;
    }
    void pieceLimits() {
        QFETCH(int, qtdPecas);
        ScriptedDialogs dialogs;
        TfmMensagemEscolher chooser(dialogs);
        chooser.prepararPeca(qtdPecas);
        QTEST(chooser.spinPeca()->isEnabled(), "enabled");
        QTEST(chooser.spinPeca()->maximum(), "maximum");
        // Setting 99 checks the clamp: `peca()` follows the spin box, which stops at its maximum.
        chooser.spinPeca()->setValue(99);
        QCOMPARE(chooser.peca(), chooser.spinPeca()->maximum());
        if (qtdPecas == 0) { // the warning cannot be satisfied; only the frame leaves
            chooser.preparar("A");
            chooser.botaoContinuar()->click();
            QCOMPARE(dialogs.prompts().size(), size_t(1));
            QVERIFY(chooser.EtapaEscolhida().isEmpty());
        }
    }

    // Closing by the frame leaves the dialog rejected, and `escolherEtapaPeca` then returns an
    // empty stage.
    void closingByTheFrameGivesNoStage() {
        ScriptedDialogs dialogs;
        dialogs.answerDialog([](QDialog& d) {
            d.show();
            d.close();
            return d.result();
        });
        const EscolhaEtapa answer = escolherEtapaPeca(dialogs, ExamHeader{"000123", "José", 2, "A"});
        QVERIFY(answer.etapa.isEmpty());
    }
};

// QTEST_MAIN creates a full application object because the tests show widgets; the moc include
// supplies the Q_OBJECT code for this class, which is declared in the .cpp.
QTEST_MAIN(TestChooser)
#include "test_chooser.moc"
