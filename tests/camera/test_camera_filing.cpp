/*
 * Tests VelmoExamFiling against a laboratory database from test::Laboratory: numbering of captures
 * within a piece, the stored JPEG and its XMP identity fields, cases that must leave no file and
 * no row, a leftover file that is passed over, and recovery after a database server restart. Each
 * test builds a temporary program folder holding the hand-back JPEG, scripted dialogs with chooser
 * answers queued in advance, and a filing whose clock always returns kDay, so every stored name
 * falls in the same month folder. Results are read back through isql and through the exiv2 tool.
 */
#include "camera/handback.h"
#include "camera/velmofiling.h"
#include "catalogue/chooser/fmmensagemescolher.h"
#include "platform/error.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/chooseranswer.h"
#include "tests/support/exiv2tool.h"
#include "tests/support/firebirdserver.h"
#include "tests/support/fixtures.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace sorvan;
using namespace sorvan::camera;
using Outcome = sorvan::catalogue::FilingResult::Outcome;

namespace {
// One fixed day for every filing here; the month folder in each expected stored name follows from
// it.
const QDate kDay(2026, 12, 13);

// The hand-back JPEG as the window leaves it, under a program folder of its own.
QString captureIn(const QTemporaryDir& folder) {
    QDir(folder.path()).mkpath("Capturadas");
    // Quality 100 and a generated pattern give a real JPEG whose bytes the filed copy can be
    // compared against.
    saveJpeg(test::patternImage(64, 48), folder.filePath("Capturadas/captura.jpg"),
             JpegSettings::withQuality(100));
    // The file is written under Capturadas with a forward slash, but the returned path joins them
    // with a backslash, the form the filing receives; fileSystemPath turns it back into a path the
    // file system opens.
    return folder.path() + "/Capturadas\\captura.jpg";
}

QString rows(const test::Laboratory& lab, const QString& query) {
    // The 'r=' prefix lets callers find the value with contains() amid isql's other output;
    // simplified() folds its line breaks and column padding to single blanks.
    return lab.isql("SELECT 'r=' || " + query + ";").simplified();
}
} // namespace

class TestCameraFiling : public QObject {
    Q_OBJECT
private slots:
    void macroscopyPieceTwoNumbersOnward() {
        test::Laboratory lab;
        QTemporaryDir program;
        const QString capture = captureIn(program);
        ScriptedDialogs dialogs;
        VelmoExamFiling filing(data::VelmoSettings(lab.programFolder()), dialogs, [] { return kDay; });
        // Two answers are queued, one for each fileCapture call below, each choosing stage A and
        // piece 2.
        test::answerChooser(dialogs, "A", 2);
        test::answerChooser(dialogs, "A", 2);
        const catalogue::FilingResult first = filing.fileCapture("000999", capture, true);
        const catalogue::FilingResult second = filing.fileCapture("000999", capture, true);
        QCOMPARE(first.outcome, Outcome::Filed);
        QCOMPARE(second.outcome, Outcome::Filed);
        // An exam of two pieces without images: the captures take orders 1 and 2 of piece 2.
        QCOMPARE(first.storedName, QStringLiteral("2026\\12\\000999A21.jpg"));
        QCOMPARE(second.storedName, QStringLiteral("2026\\12\\000999A22.jpg"));
        // path is the file-system form of the image root joined with storedName, so the stored
        // name's backslashes become separators.
        QCOMPARE(second.path, fileSystemPath(lab.imageRoot() + "2026\\12\\000999A22.jpg"));
        // The capture goes in as it was, with the exam's identity put in after its JFIF segment: the
        // rest of the stream is the capture's, byte for byte.
        QFile filedFile(second.path), captureFile(fileSystemPath(capture));
        QVERIFY(filedFile.open(QIODevice::ReadOnly) && captureFile.open(QIODevice::ReadOnly));
        const QByteArray filedBytes = filedFile.readAll(), captured = captureFile.readAll();
        QVERIFY(filedBytes.size() > captured.size());
        // The capture's first 20 bytes must open the filed file and everything after them must
        // close it, so the added bytes can sit only at that one place.
        QVERIFY(filedBytes.startsWith(captured.left(20)) && filedBytes.endsWith(captured.mid(20)));
        const QMap<QString, QString> xmp = test::xmpByExiv2Tool(second.path);
        QCOMPARE(xmp.value("Xmp.sorvan.exam"), QStringLiteral("000999"));
        QCOMPARE(xmp.value("Xmp.sorvan.stage"), QStringLiteral("A"));
        QCOMPARE(xmp.value("Xmp.sorvan.piece"), QStringLiteral("2"));
        QCOMPARE(xmp.value("Xmp.sorvan.order"), QStringLiteral("2"));
        // The program field carries the application name of whatever process files the capture,
        // here the test program's own.
        QCOMPARE(xmp.value("Xmp.sorvan.program"), QCoreApplication::applicationName());
        // LIST joins the piece's rows as order:name pairs, so one comparison checks both orders
        // and both stored names.
        QVERIFY(rows(lab,
                     "LIST(IMMA_NR_IMAGEM || ':' || IMAGEM, ' ') FROM IMAGENSMACRO WHERE NUMEXAME='000999' "
                     "AND PECA=2")
                    .contains("r=1:2026\\12\\000999A21.jpg 2:2026\\12\\000999A22.jpg"));
    }

    // Three ways a filing ends without a new file or row: an unknown exam, a chooser closed
    // without a choice, and a database that refuses the insert.
    void nothingIsWritten_data() {
        QTest::addColumn<QString>("exam");
        QTest::addColumn<bool>("chooseStage");
        QTest::addColumn<bool>("breakTheTable");
        QTest::addColumn<Outcome>("estado");
        QTest::newRow("exam not found") << "31337" << false << false << Outcome::NoExam;
        QTest::newRow("chooser closed without a choice") << "000123" << true << false << Outcome::Declined;
        QTest::newRow("row refused: the copied file goes")
            << "2024.0043" << false << true << Outcome::RegistrationFailed;
    }
    void nothingIsWritten() {
        QFETCH(QString, exam);
        QFETCH(bool, chooseStage);
        QFETCH(bool, breakTheTable);
        test::Laboratory lab;
        // The trigger makes every insert into IMAGENS raise an exception, so the copy into the
        // month folder succeeds but the row fails; the copied file must then be gone.
        if (breakTheTable)
            lab.isql("CREATE EXCEPTION RECUSADA 'linha recusada';\nSET TERM ^ ;\nCREATE TRIGGER RECUSA FOR "
                     "IMAGENS "
                     "BEFORE INSERT AS BEGIN EXCEPTION RECUSADA; END^\nSET TERM ; ^\nCOMMIT;");
        QTemporaryDir program;
        ScriptedDialogs dialogs;
        VelmoExamFiling filing(data::VelmoSettings(lab.programFolder()), dialogs, [] { return kDay; });
        // No chooser answer is queued here, so the row that asks for the chooser gets it closed
        // without a choice and expects Declined.
        const catalogue::FilingResult result = filing.fileCapture(exam, captureIn(program), chooseStage);
        QTEST(result.outcome, "estado");
        // The month folder holds no file in any row, including the refused insert, whose copy had
        // already been made.
        QVERIFY(QDir(lab.imageRoot() + "2026/12").isEmpty());
        // The row count must stay as the laboratory database had it, so no row was added.
        QVERIFY(rows(lab, "COUNT(*) FROM IMAGENS").contains("r=1"));
        // Only the database's own report of the refused row was shown.
        QCOMPARE(dialogs.prompts(ScriptedDialogs::Kind::Message).size(), size_t(breakTheTable ? 1 : 0));
    }

    // A file without row left by an interrupted filing never stops a capture: it is filed under the
    // next free number, the leftover stays and is named to the user.
    void leftoverFileIsPassedOverAndNamed() {
        test::Laboratory lab;
        QTemporaryDir program;
        // The leftover takes the name the first capture of piece 2 would get, so the filing has to
        // step past it to the next order.
        const QString leftover = lab.imageRoot() + "2026/12/000999A21.jpg";
        QDir().mkpath(QFileInfo(leftover).path());
        QFile f(leftover);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        QVERIFY(f.flush());
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        f.close();
        ScriptedDialogs dialogs;
        VelmoExamFiling filing(data::VelmoSettings(lab.programFolder()), dialogs, [] { return kDay; });
        test::answerChooser(dialogs, "A", 2);
        const catalogue::FilingResult result = filing.fileCapture("000999", captureIn(program), true);
        QCOMPARE(result.outcome, Outcome::Filed);
        QCOMPARE(result.storedName, QStringLiteral("2026\\12\\000999A22.jpg"));
        const auto messages = dialogs.prompts(ScriptedDialogs::Kind::Message);
        QCOMPARE(messages.size(), size_t(1));
        // The user's message names the leftover in native separators; QVERIFY2 prints the whole
        // text when the check fails.
        QVERIFY2(messages[0].text.contains(QDir::toNativeSeparators(leftover)), qPrintable(messages[0].text));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The leftover keeps its old content: it is passed over, never replaced or removed.
        QCOMPARE(f.readAll(), QByteArray("old"));
    }

    // The camera program's data module follows the workstation's rule: a lost connection is replaced
    // at the next capture, and a server restart between two captures goes unnoticed.
    void lostConnectionIsReplacedAtTheNextCapture() {
        test::Laboratory lab;
        QVERIFY(lab.valid());
        // A database server of the test's own, so it can be stopped and started between captures;
        // writeIni points the laboratory settings at it.
        test::FirebirdServer server;
        QVERIFY2(server.valid(), qPrintable(server.error()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        lab.writeIni(server.ini(lab.databasePath(), lab.imageRoot()));
        QTemporaryDir program;
        const QString capture = captureIn(program);
        ScriptedDialogs dialogs;
        VelmoExamFiling filing(data::VelmoSettings(lab.programFolder()), dialogs, [] { return kDay; });
        // With chooseStage false no chooser is asked, and the stored name takes the exam number
        // with its slash made an underscore, then R and the order.
        QCOMPARE(filing.fileCapture("2024/0042", capture, false).outcome, Outcome::Filed);

        server.stop();
        // With the server down, fileCapture throws instead of returning an outcome, and the error
        // text is checked not to contain a credential string.
        try {
            filing.fileCapture("2024/0042", capture, false);
            QFAIL("filed through a stopped server");
        } catch (const Error& e) {
            QVERIFY(!e.message().contains("tulipbook"));
        }
        QVERIFY2(server.start(), qPrintable(server.error()));
        // The next call connects again; order 2 follows the first capture because the failed call
        // stored nothing.
        const catalogue::FilingResult second = filing.fileCapture("2024/0042", capture, false);
        QCOMPARE(second.outcome, Outcome::Filed);
        QCOMPARE(second.storedName, QStringLiteral("2026\\12\\2024_0042R2.jpg"));

        server.stop();
        QVERIFY2(server.start(), qPrintable(server.error()));
        // A restart with no failed call in between is absorbed the same way: order 3, and no
        // dialog was shown at any step.
        const catalogue::FilingResult third = filing.fileCapture("2024/0042", capture, false);
        QCOMPARE(third.outcome, Outcome::Filed);
        QCOMPARE(third.storedName, QStringLiteral("2026\\12\\2024_0042R3.jpg"));
        QVERIFY(dialogs.prompts().empty());
    }
};

QTEST_MAIN(TestCameraFiling)
#include "test_camera_filing.moc"
