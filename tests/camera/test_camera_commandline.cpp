/*
 * Table-driven test of CommandLine::fromArguments. Each row is a command line as typed:
 * QProcess::splitCommand splits it, the program word is dropped, and the four fields read from it
 * are compared with the row's exam number, variant flag, mode flag and target path. The rows fix
 * the rules. The exam number is trimmed. Only TAVO, exact after trimming, clears bogUsaVelmo. Only
 * DIARIO in capitals clears bogSorvan. The fourth word is read as the target in either mode, and
 * later words are dropped.
 */
#include "camera/commandline.h"

#include <QProcess>
#include <QTest>

using sorvan::camera::CommandLine;

// The command line as a caller writes it, split the way the program receives its words.
class TestCameraCommandLine : public QObject {
    Q_OBJECT
private slots:
    void wordsAreRead_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("exam");
        QTest::addColumn<bool>("usaVelmo");
        QTest::addColumn<bool>("sorvan");
        QTest::addColumn<QString>("target");

        // An empty word list keeps every default: no exam number, the first variant, exam mode and
        // no target.
        QTest::newRow("no words") << "SorvanCamera"
                                  << "" << true << true << "";
        QTest::newRow("exam number only") << "SorvanCamera 04016044"
                                          << "04016044" << true << true << "";
        QTest::newRow("as Sorvan starts it, first variant")
            << R"("/opt/sorvan/SorvanCamera" 04016044 VELMO SORVAN)"
            << "04016044" << true << true << "";
        QTest::newRow("as Sorvan starts it, second variant")
            << R"("/opt/sorvan/SorvanCamera" 04016044 TAVO SORVAN)"
            << "04016044" << false << true << "";
        QTest::newRow("quoted exam number with blanks") << R"(SorvanCamera " 04016044 " VELMO)"
                                                        << "04016044" << true << true << "";
        QTest::newRow("blank exam number") << R"(SorvanCamera "   " TAVO)"
                                           << "" << false << true << "";
        // Case matters for the variant: only TAVO in capitals selects the second variant, and any
        // other word, including tavo, leaves the first.
        QTest::newRow("tavo in lower case is the first variant") << "SorvanCamera 777 tavo"
                                                                 << "777" << true << true << "";
        QTest::newRow("TAVO quoted with blanks") << R"(SorvanCamera 777 " TAVO ")"
                                                 << "777" << false << true << "";
        QTest::newRow("any other variant word") << "SorvanCamera 777 XYZ"
                                                << "777" << true << true << "";
        QTest::newRow("path mode with a quoted target")
            << R"(SorvanCamera 777 VELMO DIARIO "/srv/diário de bordo/foto 1.jpg")"
            << "777" << true << false << "/srv/diário de bordo/foto 1.jpg";
        QTest::newRow("path mode without target") << "SorvanCamera 777 TAVO DIARIO"
                                                  << "777" << false << false << "";
        // The target word is read even in exam mode; only the mode flag depends on DIARIO being in
        // capitals.
        QTest::newRow("diario in lower case is exam mode") << "SorvanCamera 777 VELMO diario /tmp/a.jpg"
                                                           << "777" << true << true << "/tmp/a.jpg";
        QTest::newRow("words after the fourth are ignored")
            << "SorvanCamera 777 VELMO DIARIO /tmp/a.jpg /tmp/b.jpg"
            << "777" << true << false << "/tmp/a.jpg";
    }
    void wordsAreRead() {
        QFETCH(QString, line);
        QFETCH(QString, exam);
        QFETCH(bool, usaVelmo);
        QFETCH(bool, sorvan);
        QFETCH(QString, target);
        // mid(1) drops the program path, since fromArguments takes only the words after it; a
        // quoted word with blanks stays a single word after splitCommand.
        const CommandLine read = CommandLine::fromArguments(QProcess::splitCommand(line).mid(1));
        QCOMPARE(read.stNrExame, exam);
        QCOMPARE(read.bogUsaVelmo, usaVelmo);
        QCOMPARE(read.bogSorvan, sorvan);
        QCOMPARE(read.stgCaminhoImagem, target);
    }
};

// Runs under a QCoreApplication, since only the parsing of words is exercised and no widget is
// made.
QTEST_GUILESS_MAIN(TestCameraCommandLine)

#include "test_camera_commandline.moc"
