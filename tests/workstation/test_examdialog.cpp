#include "catalogue/model/examcatalogue.h"
#include "platform/error.h"
#include "tests/support/exambench.h"
#include "workstation/examdialog/examcontrol.h"
#include "workstation/examdialog/fmexamabrir.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>

using namespace sorvan;
using namespace sorvan::catalogue;
using namespace sorvan::workstation;

namespace {

// The dialog on a fresh laboratory, with a clock the test moves.
struct PickerBench {
    test::ExamBench b;
    qint64 now = 1000;
    TfmExamAbrir d{*b.dm, b.dialogs, [this] { return now; }};

    PickerBench() {
        d.show();
        d.activateWindow();
        if (!QTest::qWaitForWindowActive(&d))
            qWarning("the dialog did not become active");
        d.prepare();
    }
    // Types `texto` into the search box, `intervalo` milliseconds between keys, then Enter.
    void typeAndEnter(const QString& texto, qint64 intervalo) {
        for (const QChar c : texto) {
            QTest::keyClick(d.wwProcura(), c.toLatin1());
            now += intervalo;
        }
        QTest::keyClick(d.wwProcura(), Qt::Key_Return);
    }
    QString currentExam() const {
        const int l = d.logic().currentRow();
        return l < 0 ? QString() : d.dxDBGrid1()->model()->index(l, 0).data().toString();
    }
};

} // namespace

class TestExamDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    // Exams at macroscopy, microscopy or conclusion that are not blocked, by number; an exam without
    // request is listed without patient.
    void listOfExams() {
        PickerBench t;
        QAbstractItemModel* m = t.d.dxDBGrid1()->model();
        QStringList exams, patients;
        for (int r = 0; r < m->rowCount(); ++r) {
            exams << m->index(r, 0).data().toString();
            patients << m->index(r, 1).data().toString();
        }
        QCOMPARE(exams, (QStringList{"000123", "000888", "001000", "2024.0043", "2024/0042"}));
        QCOMPARE(patients, (QStringList{"José da Conceição", "Luíza Câmara", "", "João Araújo Brandão",
                                        "Maria Antônia Gonçalves"}));
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Exame"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Paciente"));
        QCOMPARE(m->columnCount(), 2);
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(t.d.StatusBar()->text(), QStringLiteral("5 Exame(s)"));
        QCOMPARE(t.d.dxDBGrid1()->columnWidth(1), 240);
        QVERIFY(t.d.wwProcura()->hasFocus());
    }

    void incrementalSearch_data() {
        QTest::addColumn<bool>("paciente");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("exame");
        QTest::newRow("exam number prefix") << false << "2024/"
                                            << "2024/0042";
        QTest::newRow("first of several") << false << "00"
                                          << "000123";
        QTest::newRow("patient, other case and accents") << true << "LUÍZA"
                                                         << "000888";
        QTest::newRow("first patient in exam order") << true << "jo"
                                                     << "000123";
        QTest::newRow("no match keeps the row") << true << "xyz"
                                                << "000123";
    }
    void incrementalSearch() {
        QFETCH(bool, paciente);
        QFETCH(QString, texto);
        PickerBench t;
        if (paciente)
            t.d.RadioButton2()->click();
        QCOMPARE(t.d.wwProcura()->maxLength(), paciente ? 50 : 14);
        QTest::keyClicks(t.d.wwProcura(), texto.left(1));
        t.d.wwProcura()->insert(texto.mid(1)); // accented letters, as typed
        QTEST(t.currentExam(), "exame");
    }

    // A scanner types the code and Enter within the limit: the barcode decides, whatever the search
    // column; a blocked exam or one at reception opens all the same. Slow typing takes the list's row.
    void barcodeOrTyping_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("intervalo");
        QTest::addColumn<bool>("fecha");
        QTest::addColumn<QString>("escolhido");
        QTest::addColumn<QString>("mensagem");
        const QString notFound = "Exame não encontrado, provavelmente o exame está em outra etapa. Procure "
                                 "usando a janela de situação.";
        QTest::newRow("scanner") << "7891234567895" << qint64(5) << true << "000888"
                                 << "";
        QTest::newRow("scanner, blocked exam") << "555" << qint64(20) << true << "000555"
                                               << "";
        QTest::newRow("scanner, exam at reception") << " 777 " << qint64(10) << true << "000777"
                                                    << "";
        QTest::newRow("scanner, unknown code") << "123456" << qint64(5) << false << "" << notFound;
        // A code that begins no listed exam is a barcode however slowly it came: the list's first
        // row is another patient's exam.
        QTest::newRow("person typing a barcode") << "7891234567895" << qint64(40) << true << "000888"
                                                 << "";
        QTest::newRow("person typing an exam not listed")
            << "000777" << qint64(300) << false << "" << notFound;
        QTest::newRow("person typing an exam number") << "2024." << qint64(200) << true << "2024.0043"
                                                      << "";
    }
    void barcodeOrTyping() {
        QFETCH(QString, texto);
        QFETCH(qint64, intervalo);
        QFETCH(bool, fecha);
        QFETCH(QString, mensagem);
        PickerBench t;
        t.b.lab.isql("UPDATE EXAMES SET EX_NR_CODIGO_BARRA='555' WHERE NUMEXAME='000555';"
                     "UPDATE EXAMES SET EX_NR_CODIGO_BARRA='777' WHERE NUMEXAME='000777';COMMIT;");
        t.d.RadioButton2()->click();
        if (texto.startsWith("2024") || texto.startsWith("000"))
            t.d.RadioButton1()->click();
        t.typeAndEnter(texto, intervalo);
        QCOMPARE(t.d.isVisible(), !fecha);
        if (fecha)
            QCOMPARE(t.d.result(), int(QDialog::Accepted));
        QTEST(t.d.NumExameEscolhido(), "escolhido");
        const auto messages = t.b.dialogs.prompts(ScriptedDialogs::Kind::Message);
        QCOMPARE(messages.size(), size_t(mensagem.isEmpty() ? 0 : 1));
        if (!mensagem.isEmpty()) {
            QCOMPARE(messages[0].text, mensagem);
            QVERIFY(t.d.wwProcura()->text().isEmpty());
            // The user goes on: a row of the list, slowly.
            t.d.RadioButton1()->click();
            t.typeAndEnter("000888", 100);
            QCOMPARE(t.d.NumExameEscolhido(), QStringLiteral("000888"));
        }
    }

    // Keys that type nothing never start the barcode timing: after them, a scanner is still a scanner
    // and a barcode of no exam never opens the current row.
    void strayKeysBeforeAScanner_data() {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("escolhido");
        QTest::newRow("Shift") << int(Qt::Key_Shift) << "7891234567895"
                               << "000888";
        QTest::newRow("Control") << int(Qt::Key_Control) << "7891234567895"
                                 << "000888";
        QTest::newRow("arrow down") << int(Qt::Key_Down) << "7891234567895"
                                    << "000888";
        QTest::newRow("arrow left") << int(Qt::Key_Left) << "7891234567895"
                                    << "000888";
        QTest::newRow("Home") << int(Qt::Key_Home) << "7891234567895"
                              << "000888";
        QTest::newRow("End") << int(Qt::Key_End) << "7891234567895"
                             << "000888";
        QTest::newRow("Tab") << int(Qt::Key_Tab) << "7891234567895"
                             << "000888";
        QTest::newRow("Shift, then a code of no exam") << int(Qt::Key_Shift) << "000123"
                                                       << "";
    }
    void strayKeysBeforeAScanner() {
        QFETCH(int, tecla);
        QFETCH(QString, codigo);
        QFETCH(QString, escolhido);
        PickerBench t;
        QTest::keyClick(t.d.wwProcura(), Qt::Key(tecla));
        t.now += 5000;
        t.typeAndEnter(codigo, 5);
        QCOMPARE(t.d.NumExameEscolhido(), escolhido);
        if (escolhido.isEmpty()) {
            // "000123" is the first row's number, but it came as a barcode: no exam has it.
            QVERIFY(t.d.isVisible());
            QCOMPARE(t.b.dialogs.prompts(ScriptedDialogs::Kind::Message).size(), size_t(1));
            QVERIFY(t.d.wwProcura()->text().isEmpty());
        } else {
            QCOMPARE(t.d.result(), int(QDialog::Accepted));
            QVERIFY(t.b.dialogs.prompts().empty());
        }
    }

    // The timing belongs to the current entry: emptying the box ends it, and the entry that replaces
    // a selected text starts it again.
    void timingFollowsTheEntry_data() {
        QTest::addColumn<bool>("reabrir");
        QTest::newRow("typed slowly, then erased") << false;
        QTest::newRow("the last exam preselected") << true;
    }
    void timingFollowsTheEntry() {
        QFETCH(bool, reabrir);
        PickerBench t;
        if (reabrir) {
            t.d.logic().clickRow(4);
            t.d.buAbrir()->click();
            t.d.show();
            t.d.prepare();
            QCOMPARE(t.d.wwProcura()->selectedText(), QStringLiteral("2024/0042"));
        } else {
            for (const char c : {'0', '0', '1'}) {
                QTest::keyClick(t.d.wwProcura(), c);
                t.now += 700;
            }
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(t.d.wwProcura(), Qt::Key_Backspace);
            QVERIFY(t.d.wwProcura()->text().isEmpty());
        }
        t.now += 5000;
        t.typeAndEnter("7891234567895", 5);
        QCOMPARE(t.d.result(), int(QDialog::Accepted));
        QCOMPARE(t.d.NumExameEscolhido(), QStringLiteral("000888"));
        QVERIFY(t.b.dialogs.prompts().empty());
    }

    // Clicking a row puts its number in the search box and ends the timing: "Abrir" takes that row,
    // even right after fast typing.
    void clickingARowThenAbrir() {
        PickerBench t;
        QTest::keyClicks(t.d.wwProcura(), "7891");
        const QRect cell = t.d.dxDBGrid1()->visualRect(t.d.dxDBGrid1()->model()->index(3, 1));
        QTest::mouseClick(t.d.dxDBGrid1()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(t.d.wwProcura()->text(), QStringLiteral("2024.0043"));
        t.d.buAbrir()->click();
        QCOMPARE(t.d.result(), int(QDialog::Accepted));
        QCOMPARE(t.d.NumExameEscolhido(), QStringLiteral("2024.0043"));
        QVERIFY(t.b.dialogs.prompts().empty());
    }

    void typingOnTheGridGoesToTheSearchBox() {
        PickerBench t;
        t.d.dxDBGrid1()->setFocus();
        QTest::keyClick(t.d.dxDBGrid1(), '2');
        QVERIFY(t.d.wwProcura()->hasFocus());
        QCOMPARE(t.d.wwProcura()->text(), QStringLiteral("2"));
        QCOMPARE(t.d.wwProcura()->cursorPosition(), 1);
        QCOMPARE(t.currentExam(), QStringLiteral("2024.0043"));
        QTest::keyClicks(t.d.wwProcura(), "024/");
        QCOMPARE(t.currentExam(), QStringLiteral("2024/0042"));
    }

    void reopeningPreselectsTheLastExam() {
        PickerBench t;
        t.d.logic().clickRow(4);
        t.d.buAbrir()->click();
        t.d.show();
        t.d.prepare();
        QCOMPARE(t.currentExam(), QStringLiteral("2024/0042"));
        QCOMPARE(t.d.wwProcura()->text(), QStringLiteral("2024/0042"));
        QCOMPARE(t.d.wwProcura()->selectedText(), QStringLiteral("2024/0042"));
        // Enter takes the preselected row: the text was not typed.
        QTest::keyClick(t.d.wwProcura(), Qt::Key_Return);
        QCOMPARE(t.d.NumExameEscolhido(), QStringLiteral("2024/0042"));
    }

    void emptyListCancels() {
        test::ExamBench b;
        b.lab.isql("UPDATE EXAMES SET ESTADO='L';COMMIT;");
        TfmExamAbrir d(*b.dm, b.dialogs);
        d.show();
        d.prepare();
        QCOMPARE(d.StatusBar()->text(), QStringLiteral("0 Exame(s)"));
        d.buAbrir()->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // The toggle: pressed opens the chosen exam with its catalogue; cancelled stays released;
    // released closes the exam and lets its selection go.
    void toggleOpensAndClosesExams() {
        test::ExamBench b;
        ExamCatalogue catalogue(*b.session);
        ExamControl control(*b.session, catalogue);
        QSignalSpy openedSpy(&control, &ExamControl::examOpened);
        QSignalSpy closedSpy(&control, &ExamControl::examClosed);

        b.dialogs.answerDialog([](QDialog& d) { return int(d.Rejected); });
        QCOMPARE(control.toggleClicked(true), false);
        QVERIFY(!b.dm->quDadosGerais());
        QCOMPARE(openedSpy.size(), 0);

        b.dialogs.answerDialog([](QDialog& d) {
            auto& dialog = static_cast<TfmExamAbrir&>(d);
            [&] { QCOMPARE(dialog.StatusBar()->text(), QStringLiteral("5 Exame(s)")); }();
            dialog.logic().clickRow(0);
            dialog.buAbrir()->click();
            return dialog.result();
        });
        QCOMPARE(control.toggleClicked(true), true);
        QCOMPARE(b.dm->numExame(), QStringLiteral("000123"));
        QCOMPARE(catalogue.items().size(), size_t(4));
        QCOMPARE(openedSpy.size(), 1);
        catalogue.select(0);

        QCOMPARE(control.toggleClicked(false), false);
        QVERIFY(!b.dm->quDadosGerais());
        QVERIFY(catalogue.items().empty());
        QCOMPARE(catalogue.IndiceImagemSelecionada(), -1);
        QCOMPARE(closedSpy.size(), 1);

        // Another exam: nothing of the first one stays selected.
        catalogue.select(0);
        control.AbrirExame("2024/0042");
        QCOMPARE(catalogue.items().size(), size_t(1));
        QCOMPARE(catalogue.IndiceImagemSelecionada(), -1);
    }

    // Closing commits the main transaction before anything is cleared. The server going away under
    // an open exam ends that (read-only) transaction: the exam closes cleanly, once, and the next
    // exam opens on a new connection when the server is back.
    void closingAfterTheServerWentAway() {
        test::FirebirdServer server;
        QVERIFY2(server.valid(), qPrintable(server.error()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        test::ExamBench b({}, &server);
        ExamCatalogue catalogue(*b.session);
        ExamControl control(*b.session, catalogue);
        QSignalSpy closedSpy(&control, &ExamControl::examClosed);
        control.AbrirExame("000123");
        QCOMPARE(catalogue.items().size(), size_t(4));

        server.stop();
        QCOMPARE(control.toggleClicked(false), false);
        QVERIFY(!control.isOpen());
        QVERIFY(!b.dm->quDadosGerais());
        QVERIFY(catalogue.items().empty());
        QCOMPARE(closedSpy.size(), 1);

        QVERIFY2(server.start(), qPrintable(server.error()));
        control.AbrirExame("2024/0042");
        QCOMPARE(b.dm->numExame(), QStringLiteral("2024/0042"));
        QCOMPARE(catalogue.items().size(), size_t(1));
    }
};

QTEST_MAIN(TestExamDialog)
#include "test_examdialog.moc"
