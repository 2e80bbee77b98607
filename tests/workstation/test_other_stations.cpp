// Another workstation filing into the exam this one holds open: two processes on the private Firebird
// server. The other one is scale_filer (tests/scale), the filing core both programs share, in a process
// of its own; this one is the whole workstation window.
#include "catalogue/model/examcatalogue.h"
#include "catalogue/panel/selectedimagepanel.h"
#include "catalogue/session/examrefresh.h"
#include "catalogue/strip/thumbnailstrip.h"
#include "data/db/firebird.h"
#include "tests/scale/filers.h"
#include "tests/support/chooseranswer.h"
#include "tests/support/firebirdserver.h"
#include "tests/support/fixtures.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/examdialog/examcontrol.h"
#include "workstation/fmvelmosorvan.h"

#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace sorvan;
using namespace sorvan::workstation;

class TestOtherStations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    // The look on its attachment, with its statement compiled once, sees every change another program
    // (isql, a process of its own) commits to the exam's rows, and nothing where there is none.
    void lookSeesEveryChangeByAnother_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("seen");
        QTest::newRow("nada") << QString() << false;
        QTest::newRow("outro exame") << "INSERT INTO IMAGENSMACRO VALUES ('2024/0042', 1, 9, 'x.jpg', NULL);"
                                     << false;
        QTest::newRow("arquivada") << "INSERT INTO IMAGENSMICRO VALUES ('000123', 1, 1, 'y.jpg', NULL);"
                                   << true;
        QTest::newRow("excluída") << "DELETE FROM IMAGENSMACRO WHERE NUMEXAME='000123' AND PECA=1 AND "
                                     "IMMA_NR_IMAGEM=2;"
                                  << true;
        QTest::newRow("excluída e outra no seu número")
            << "DELETE FROM IMAGENSMACRO WHERE NUMEXAME='000123' AND PECA=2 AND IMMA_NR_IMAGEM=1;\n"
               "INSERT INTO IMAGENSMACRO VALUES ('000123', 2, 1, '2024\\05\\000123A21.jpg', NULL);"
            << true;
        QTest::newRow("legenda") << "UPDATE IMAGENS SET DESCRICAO='Outra' WHERE NUMEXAME='000123';" << true;
    }
    void lookSeesEveryChangeByAnother() {
        QFETCH(QString, change);
        QFETCH(bool, seen);
        test::Laboratory lab;
        QVERIFY(lab.valid());
        catalogue::FingerprintLook look{data::VelmoSettings(lab.programFolder())};
        const QVariant before = look.read("000123");
        QVERIFY(!before.isNull());
        QCOMPARE(look.read("000123"), before);
        if (!change.isEmpty())
            lab.isql(change + "\nCOMMIT;\n");
        QCOMPARE(look.read("000123") != before, seen);
    }

    // While this workstation shows exam 000123 with an image selected and a legend typed (not saved),
    // another files a picture into the same exam: the strip shows it without the exam being reopened,
    // through the idle look for others' rows, and the selection and the typed legend are as they were.
    // Looking when nothing changed (also right after a filing of this workstation's own) tells the
    // window nothing and rebuilds nothing.
    void anotherWorkstationsFilingShowsInTheStrip() {
        test::FirebirdServer server;
        QVERIFY2(server.valid(), qPrintable(server.error()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        test::Laboratory lab;
        lab.writeIni(server.ini(lab.databasePath(), lab.imageRoot()));
        const QString folder = lab.imageRoot() + "2024/05/";
        QDir().mkpath(folder);
        QVERIFY(test::patternImage(120, 90).save(folder + "000123A21.jpg"));
        const QString picture = lab.programFolder() + "/outra.jpg";
        QVERIFY(test::patternImage(48, 32).save(picture, "JPG"));

        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        w.resize(1000, 700);
        w.show();
        w.examControl().AbrirExame("000123");
        w.enableExamControls(true);
        QCOMPARE(w.thumbnailStrip()->tiles().size(), size_t(4));
        w.setIndiceImagemSelecionada(2);
        QPlainTextEdit* memo = w.pnVelmoInfo()->Memo1();
        memo->setPlainText("Legenda sendo digitada");
        QSignalSpy rebuilt(&w.catalogue(), &catalogue::ExamCatalogue::reloaded);
        QSignalSpy refreshed(&w.examRefresh(), &catalogue::ExamRefresh::refreshed);

        // Looks with nothing changed, before and right after this workstation's own filing: the
        // window is never told, so its thread does nothing for them.
        catalogue::ExamRefresh& refresh = w.examRefresh();
        const auto lookTwice = [&refresh] {
            const int before = refresh.looks();
            refresh.lookNow();
            QTRY_VERIFY_WITH_TIMEOUT(refresh.looks() >= before + 1, 30000);
            refresh.lookNow();
            QTRY_VERIFY_WITH_TIMEOUT(refresh.looks() >= before + 2, 30000);
        };
        lookTwice();
        test::answerChooser(dialogs, "I", 1);
        QVERIFY(w.InserirImagemEmExame(picture));
        QCOMPARE(rebuilt.size(), 1);
        lookTwice();
        QCOMPARE(refresh.reports(), 0);
        QCOMPARE(rebuilt.size(), 1);

        test::Filer other("outra", 1,
                          {server.address(lab.databasePath()), lab.imageRoot(), "000123", "C", 1, picture});
        QTRY_VERIFY_WITH_TIMEOUT(other.ready() || other.finished(), test::kFilersReadyMs);
        QVERIFY2(other.ready(), qPrintable(other.transcript()));
        other.go();
        QTRY_VERIFY_WITH_TIMEOUT(other.done() || other.finished(), test::kFilersEndMs);
        QCOMPARE(other.filings().size(), size_t(1));

        // The window's own timer finds it.
        QTRY_COMPARE_WITH_TIMEOUT(w.thumbnailStrip()->tiles().size(), size_t(6), 60000);
        QCOMPARE(refreshed.size(), 1);
        QVERIFY(refresh.reports() >= 1);
        QCOMPARE(w.catalogue().items()[size_t(w.IndiceImagemSelecionada())].nomeArmazenado,
                 QStringLiteral("2024\\05\\000123A21.jpg"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("Legenda sendo digitada"));
        QVERIFY(dialogs.prompts(ScriptedDialogs::Kind::Message).empty());
    }
};

QTEST_MAIN(TestOtherStations)
#include "test_other_stations.moc"
