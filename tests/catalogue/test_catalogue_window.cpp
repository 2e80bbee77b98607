/*
 * Drives the main window TfmVelmoSorvan through its open/close exam toggle and checks what each
 * catalogue piece shows: the thumbnail strip, the info panel, the operations page and the Xpress1
 * image view. Each test builds its own Laboratory and ScriptedDialogs. It queues the dialog's
 * answer before the click that raises the dialog, then reads widgets through accessors or by
 * object name. One test opens the exam from a command-line argument through ativacao instead of
 * the dialog. Another test files a picture while the exam is open, and a third rejects the dialog.
 */
#include "catalogue/model/catalogo.h"
#include "catalogue/panel/painelimagem.h"
#include "catalogue/strip/miniatura.h"
#include "catalogue/strip/tiraminiaturas.h"
#include "platform/imaging/imageview.h"
#include "tests/catalogue/bancada.h"
#include "tests/support/fixtures.h"
#include "workstation/examdialog/tfmexamabrir.h"
#include "workstation/mainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace sorvan;
using namespace sorvan::catalogue;
using namespace sorvan::workstation;

// The catalogue's pieces in the main window: the toggle, the strip, the panel, filing.
class TestCatalogueWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any window reaches the database, so the Firebird client environment is
    // prepared from the test executable's own folder.
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    void openSelectFileAndClose() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        // The name follows the filing's naming, as the filing tests check it: exam 000123, stage
        // A, piece 2, order 1. This gives the exam a real picture on disk to load when its
        // thumbnail is selected.
        const QString foto = lab.imageRoot() + "2024/05/000123A21.jpg";
        QDir().mkpath(QFileInfo(foto).path());
        QVERIFY(test::patternImage(200, 150).save(foto));
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        w.resize(1000, 700);
        w.show();

        // The answer is queued before the toggle is clicked, because the click is what raises the
        // open-exam dialog. The callback's return value stands for the dialog's result.
        dialogs.answerDialog([](QDialog& d) {
            auto& dialogo = static_cast<TfmExamAbrir&>(d);
            // Row 0 of the exam list is exam 000123, as the lbNumExame check below confirms.
            dialogo.logica().clicarLinha(0); // 000123
            dialogo.buAbrir()->click();
            return dialogo.result();
        });
        w.tuAbrirFechar()->click();
        QVERIFY(w.tuAbrirFechar()->isChecked());
        QVERIFY(w.findChild<QWidget*>("buVelmoArquivo")->isEnabled());
        QCOMPARE(w.findChild<QLabel*>("lbNumExame")->text(), QStringLiteral("000123"));
        // Four thumbnails are what this exam holds in the laboratory fixture.
        QCOMPARE(w.tiraMiniaturas()->miniaturas().size(), size_t(4));
        QVERIFY(w.tiraMiniaturas()->isVisibleTo(&w));

        // Clicking the third thumbnail selects index 2. The panel then shows that picture's stage
        // and piece, the operations page switches to the editing tab, and the picture is loaded in
        // Xpress1.
        QTest::mouseClick(w.tiraMiniaturas()->miniaturas()[2], Qt::LeftButton);
        QCOMPARE(w.IndiceImagemSelecionada(), 2);
        QCOMPARE(w.pnVelmoInfo()->lbEtapa()->text(), QStringLiteral("Macroscopia"));
        QCOMPARE(w.pnVelmoInfo()->edPeca()->text(), QStringLiteral("2"));
        QCOMPARE(w.pgOperacoes()->currentWidget()->objectName(), QStringLiteral("tsEdicao"));
        QVERIFY(w.findChild<ImageView*>("Xpress1")->hasImage());

        // A picture filed from the window appears in the strip; the selection stays.
        QTemporaryDir fontes;
        const QString origem = fontes.filePath("nova.png");
        QVERIFY(test::patternImage(64, 64).save(origem));
        // Queues the chooser's answer, stage C and piece 1, for the filing call that follows.
        test::Bancada::escolherEm(dialogs, "C", 1);
        QVERIFY(w.InserirImagemEmExame(origem));
        // The strip grows from 4 to 5 while the selected index stays at 2. Filing must neither
        // reset nor shift the current selection.
        QCOMPARE(w.tiraMiniaturas()->miniaturas().size(), size_t(5));
        QCOMPARE(w.IndiceImagemSelecionada(), 2);

        // The second click closes the exam and must clear every piece: an empty strip, index -1,
        // no image, a blank exam number and the archive button disabled.
        w.tuAbrirFechar()->click();
        QVERIFY(!w.tuAbrirFechar()->isChecked());
        QVERIFY(!w.findChild<QWidget*>("buVelmoArquivo")->isEnabled());
        QVERIFY(w.tiraMiniaturas()->miniaturas().empty());
        QCOMPARE(w.IndiceImagemSelecionada(), -1);
        QVERIFY(!w.findChild<ImageView*>("Xpress1")->hasImage());
        QVERIFY(w.findChild<QLabel*>("lbNumExame")->text().isEmpty());
    }

    void commandLineExamFillsTheStrip() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        // The exam number arrives as an argument, and ativacao opens it with no dialog queued. The
        // expected thumbnail name shows the slash of 2024/0042 turned into an underscore.
        TfmVelmoSorvan w({"2024/0042"}, lab.programFolder(), dialogs);
        w.ativacao();
        QVERIFY(w.tuAbrirFechar()->isChecked());
        QCOMPARE(w.tiraMiniaturas()->miniaturas().size(), size_t(1));
        QCOMPARE(w.tiraMiniaturas()->miniaturas()[0]->accessibleName(), QStringLiteral("2024_0042I11.jpg"));
    }

    void cancelledDialogLeavesTheToggleReleased() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        // Rejecting the open-exam dialog must leave the toggle released and the capture button
        // disabled, as if nothing had been clicked.
        dialogs.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
        w.tuAbrirFechar()->click();
        QVERIFY(!w.tuAbrirFechar()->isChecked());
        QVERIFY(!w.findChild<QWidget*>("buVelmoCaptura")->isEnabled());
    }
};

QTEST_MAIN(TestCatalogueWindow)
#include "test_catalogue_window.moc"
