#include "data/db/dmvelmoimage.h"
#include "tests/support/firebirdserver.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"

#include <QDir>

#include <QCoreApplication>
#include <QTest>

using namespace sorvan;
using namespace sorvan::data;

namespace {
int countRows(TdmVelmoImage& dm, const QString& table) {
    return dm.multiUseQuery(Statement{"select count(*) from " + table, {}}).rows.at(0).at(0).toInt();
}
} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    void headerOfAnExam_data() {
        QTest::addColumn<QString>("exam");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("pecas");
        QTest::addColumn<QString>("estado");
        QTest::newRow("accented patient, two pieces") << "000123" << true << "José da Conceição" << 2 << "A";
        QTest::newRow("slash in the number") << "2024/0042" << true << "Maria Antônia Gonçalves" << 3 << "I";
        QTest::newRow("exam without request") << "001000" << false << "" << 0 << "";
        QTest::newRow("unknown exam") << "31337" << false << "" << 0 << "";
        QTest::newRow("quote in the number changes nothing") << "1' or '1'='1" << false << "" << 0 << "";
    }
    void headerOfAnExam() {
        QFETCH(QString, exam);
        QFETCH(bool, found);
        test::Laboratory lab;
        QVERIFY(lab.valid());
        ScriptedDialogs dialogs;
        TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
        dm.openHeader(exam);
        QCOMPARE(dm.quDadosGerais().has_value(), found);
        if (found) {
            QCOMPARE(dm.numExame(), exam);
            QTEST(dm.quDadosGerais()->nome, "nome");
            QTEST(dm.quDadosGerais()->qtdPecas, "pecas");
            QTEST(dm.quDadosGerais()->estado, "estado");
        } else {
            QVERIFY(dm.numExame().isEmpty());
        }
        QVERIFY(dialogs.prompts().empty());
    }

    void executaSqlWritesAndCommits() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
        const QString legend = QStringLiteral("Margem livre d'água, 5 mm — ação");
        QVERIFY(dm.ExecutaSQL(sql::insertImage("I", "000123", 2, "2024\\06\\000123I21.jpg", 1)));
        QVERIFY(dm.ExecutaSQL(sql::updateLegend("I", legend, "000123", 2, 1)));
        QVERIFY(dialogs.prompts().empty());
        // Another attachment sees both writes: nothing was left uncommitted.
        TdmVelmoImage other(VelmoSettings(lab.programFolder()), dialogs);
        const ResultSet rows = other.multiUseQuery(sql::imageListing("000123")[1]);
        QCOMPARE(rows.rows.size(), size_t(1));
        QCOMPARE(sql::listedLegend(rows.rows.at(0)), legend);
        QCOMPARE(rows.value(0, "IMAGEM").toString(), QStringLiteral("2024\\06\\000123I21.jpg"));
        // Reception rows take their id and piece from the database.
        QVERIFY(dm.ExecutaSQL(sql::insertImage("R", "000123", 1, "2024\\06\\000123R2.jpg", 0)));
        const ResultSet reception = dm.multiUseQuery(sql::imageListing("000123")[3]);
        QCOMPARE(reception.rows.size(), size_t(2));
        QCOMPARE(reception.value(1, "PECA").toInt(), 1);
        QVERIFY(reception.value(1, "IMAGENS_ID").toInt() > reception.value(0, "IMAGENS_ID").toInt());
        QCOMPARE(dm.multiUseQuery(sql::QtdImagens("R", "000123", 1)).value(0, "QTD").toInt(), 2);
    }

    // The listing brings a legend of the usual length in its row and a longer one whole, accents and
    // all; no legend stays empty.
    void legendsOfEveryLength_data() {
        QTest::addColumn<QString>("legenda");
        QTest::newRow("none") << QString();
        QTest::newRow("short, accented") << QStringLiteral("Margem livre d'água, 5 mm — ação");
        QTest::newRow("at the row's limit") << QString(sql::kLegendInRow, QChar(u'ç'));
        QTest::newRow("one past the limit") << QString(sql::kLegendInRow + 1, QChar(u'ã'));
        QTest::newRow("long report")
            << QStringLiteral("Fragmento irregular de tecido pardacento. ").repeated(200);
    }
    void legendsOfEveryLength() {
        QFETCH(QString, legenda);
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
        QVERIFY(dm.ExecutaSQL(sql::insertImage("C", "000123", 1, "2024\\06\\000123C11.jpg", 1)));
        if (!legenda.isNull())
            QVERIFY(dm.ExecutaSQL(sql::updateLegend("C", legenda, "000123", 1, 1)));
        const ResultSet rows = dm.multiUseQuery(sql::imageListing("000123")[2]);
        QCOMPARE(rows.rows.size(), size_t(1));
        QCOMPARE(sql::listedLegend(rows.rows.at(0)), legenda.isNull() ? QString() : legenda);
        QVERIFY(dialogs.prompts().empty());
    }

    // A reception row the database left without piece is still found by its legend and removal.
    void receptionRowWithoutPiece() {
        test::Laboratory lab;
        lab.isql(
            "INSERT INTO IMAGENS (IMAGENS_ID, NUMEXAME, TIPO, PECA, IMAGEM) VALUES (90, '000123', 'R', NULL, "
            "'x.jpg');\nCOMMIT;");
        ScriptedDialogs dialogs;
        TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
        QVERIFY(dm.ExecutaSQL(sql::updateLegend("R", "sem peça", "000123", QVariant(), 90)));
        const ResultSet rows = dm.multiUseQuery(sql::imageListing("000123")[3]);
        QCOMPARE(sql::listedLegend(rows.rows.at(0)), QStringLiteral("sem peça")); // no piece sorts first
        QVERIFY(dm.ExecutaSQL(sql::removeImage("R", "000123", QVariant(), 90)));
        QCOMPARE(countRows(dm, "IMAGENS"), 1);
        QVERIFY(dialogs.prompts().empty());
    }

    void executaSqlFailureIsReportedAndRolledBack() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
        const int before = countRows(dm, "IMAGENSMACRO");
        // Order 1 of piece 1 exists already: the primary key refuses the row.
        const Statement duplicate = sql::insertImage("A", "000123", 1, "2024\\05\\x.jpg", 1);
        QCOMPARE(dm.ExecutaSQL(duplicate), false);
        QCOMPARE(dialogs.prompts().size(), size_t(1));
        const auto& box = dialogs.prompts()[0];
        QCOMPARE(box.title, QStringLiteral("Erro"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        const QString expectedStart = "Não foi possível executar o script:\rinsert into IMAGENSMACRO "
                                      "(NUMEXAME,PECA,IMAGEM,IMMA_NR_IMAGEM) "
                                      "values('000123',1,'2024\\05\\x.jpg',1)\rMensagem: ";
        QVERIFY2(box.text.startsWith(expectedStart), qPrintable(box.text));
        QVERIFY(box.text.contains("PRIMARY"));
        QCOMPARE(countRows(dm, "IMAGENSMACRO"), before);
        // The next write runs in a transaction of its own and succeeds.
        QVERIFY(dm.ExecutaSQL(sql::insertImage("A", "000123", 1, "2024\\05\\y.jpg", 3)));
        QCOMPARE(countRows(dm, "IMAGENSMACRO"), before + 1);
    }

    void unreachableDatabaseKeepsThePasswordSecret_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("secret"); // what the message must not contain
        QTest::newRow("missing file")
            << "[Geral]\nCaminhoBanco=/nao/existe/velmo.fdb\nUsuario=sysdba\nSenha=tulipbook\n"
            << "tulipbook";
        QTest::newRow("empty database name") << "[Geral]\nUsuario=sysdba\nSenha=tulipbook\n"
                                             << "tulipbook";
        QTest::newRow("password in the path") << "[Geral]\nCaminhoBanco=/tulipbook/v.fdb\nSenha=tulipbook\n"
                                              << "tulipbook";
        // However short the password, it never shows, even where that masks part of the path.
        QTest::newRow("two-letter password in the path") << "[Geral]\nCaminhoBanco=/nao/zq/v.fdb\nSenha=zq\n"
                                                         << "zq";
        QTest::newRow("one-letter password in the path")
            << "[Geral]\nCaminhoBanco=/nao/existe/w.fdb\nSenha=w\n"
            << "w";
    }
    void unreachableDatabaseKeepsThePasswordSecret() {
        QFETCH(QString, ini);
        QFETCH(QString, secret);
        test::Laboratory lab;
        lab.writeIni(ini);
        ScriptedDialogs dialogs;
        try {
            TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
            QFAIL("connected to an unreachable database");
        } catch (const DatabaseError& e) {
            QVERIFY(!e.message().isEmpty());
            QVERIFY2(!e.message().contains(secret), qPrintable(e.message()));
        }
    }

    void scrubMasksAnyPassword_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("scrubbed");
        QTest::newRow("long") << "login tulipbook refused"
                              << "tulipbook"
                              << "login **** refused";
        QTest::newRow("two characters") << "/db/ab/x.fdb: ab"
                                        << "ab"
                                        << "/db/****/x.fdb: ****";
        QTest::newRow("one character") << "a/b"
                                       << "b"
                                       << "a/****";
        QTest::newRow("no password") << "nothing to hide"
                                     << ""
                                     << "nothing to hide";
    }
    void scrubMasksAnyPassword() {
        QFETCH(QString, text);
        QFETCH(QString, secret);
        QTEST(scrub(text, secret), "scrubbed");
    }

    // Without a usable Velmo.ini the message says what is wrong and names the file looked for,
    // instead of the engine's error for an empty database name.
    void settingsFileProblemsAreNamed_data() {
        QTest::addColumn<int>("kind"); // 0 missing, 1 empty, 2 blank, 3 a folder, 4 no key
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << 0 << "não foi encontrado";
        QTest::newRow("empty") << 1 << "está vazio";
        QTest::newRow("only blank lines") << 2 << "está vazio";
        QTest::newRow("unreadable (a folder)") << 3 << "não pôde ser lido";
        QTest::newRow("without CaminhoBanco") << 4 << "não informa";
    }
    void settingsFileProblemsAreNamed() {
        QFETCH(int, kind);
        QFETCH(QString, says);
        test::Laboratory lab;
        QFile::remove(lab.iniPath());
        if (kind == 1)
            lab.writeIni("");
        else if (kind == 2)
            lab.writeIni("\r\n  \r\n");
        else if (kind == 3)
            QVERIFY(QDir().mkpath(lab.iniPath()));
        else if (kind == 4)
            lab.writeIni("[Geral]\r\nCaminhoImagens=/x/\r\nSenha=tulipbook\r\n");
        ScriptedDialogs dialogs;
        try {
            TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
            QFAIL("connected without a database name");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
            QVERIFY2(e.message().contains(lab.iniPath()), qPrintable(e.message()));
            QVERIFY2(e.message().contains("CaminhoBanco"), qPrintable(e.message()));
            QVERIFY(!e.message().contains("tulipbook"));
        }
    }

    // A connection-level error drops the attachment and the next action attaches anew: the server
    // is stopped and started again, with and without a failed action in between.
    void lostConnectionIsReplaced() {
        test::Laboratory lab;
        QVERIFY(lab.valid());
        test::FirebirdServer server;
        QVERIFY2(server.valid(), qPrintable(server.error()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        lab.writeIni(server.ini(lab.databasePath(), lab.imageRoot()));
        ScriptedDialogs dialogs;
        TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
        dm.openHeader("000123");
        const int before = countRows(dm, "IMAGENSMACRO");

        // The server goes away: the read fails with a clear message, the attachment is dropped, the
        // open exam's header stays.
        server.stop();
        try {
            countRows(dm, "IMAGENSMACRO");
            QFAIL("read through a stopped server");
        } catch (const DatabaseError& e) {
            QVERIFY(e.connectionLost());
            QVERIFY2(e.message().contains("conexão"), qPrintable(e.message()));
        }
        QVERIFY(!dm.isConnected());
        QCOMPARE(dm.numExame(), QStringLiteral("000123"));
        // A write meanwhile is reported and refused, and never attempted twice.
        QVERIFY(!dm.ExecutaSQL(sql::insertImage("A", "000123", 1, "x\\a.jpg", 50)));
        QCOMPARE(dialogs.prompts().size(), size_t(1));
        QVERIFY(!dialogs.prompts()[0].text.contains("tulipbook"));

        // The server is back: the next action attaches and carries on.
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY(dm.ExecutaSQL(sql::insertImage("A", "000123", 1, "x\\a.jpg", 50)));
        QVERIFY(dm.isConnected());
        QCOMPARE(countRows(dm, "IMAGENSMACRO"), before + 1);

        // Restarted with no action in between: the first action meets the dead attachment and runs
        // again on a fresh one, reads and writes alike, and the user sees nothing of it.
        server.stop();
        QVERIFY2(server.start(), qPrintable(server.error()));
        QCOMPARE(countRows(dm, "IMAGENSMACRO"), before + 1);
        server.stop();
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY(dm.ExecutaSQL(sql::insertImage("A", "000123", 1, "x\\b.jpg", 51)));
        QCOMPARE(countRows(dm, "IMAGENSMACRO"), before + 2); // written once
        server.stop();
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY(!dm.mainQuery(sql::ListaExamesAbertos()).empty());
        server.stop();
        QVERIFY2(server.start(), qPrintable(server.error()));
        dm.commitMain(); // the main transaction only read: it ends with its attachment
        dm.openHeader("2024/0042");
        QCOMPARE(dm.quDadosGerais()->nome, QStringLiteral("Maria Antônia Gonçalves"));
        QCOMPARE(dialogs.prompts().size(), size_t(1));
    }

    void databaseNameIsReadBeforeEveryConnect() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
        dm.disconnectFromDatabase();
        lab.writeIni("[Geral]\nCaminhoBanco=/nao/existe.fdb\n");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, dm.connectToDatabase());
        QVERIFY(!dm.isConnected());
        lab.writeIni(lab.defaultIni());
        dm.connectToDatabase();
        dm.openHeader("000123");
        QVERIFY(dm.quDadosGerais().has_value());
    }

    // The workstation keeps its attachment while the camera program (another process) files into
    // the same database file: the embedded engine must share the file.
    void twoProcessesShareOneDatabaseFile() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
        dm.openHeader("000123");
        const QString out =
            lab.isql("INSERT INTO IMAGENSCONC VALUES ('000123', 1, 1, 'x.jpg', NULL);\nCOMMIT;\n"
                     "SELECT 'rows=' || COUNT(*) FROM IMAGENSCONC;\n");
        QVERIFY2(out.contains("rows=1"), qPrintable(out));
        // What the other process committed is visible here at the next read.
        QCOMPARE(dm.multiUseQuery(sql::QtdImagens("C", "000123", 1)).value(0, "QTD").toInt(), 1);
    }

    // The workstation compiles the exam's reads on its attaching thread. That runs none of them (the
    // database itself counts each run of the conclusion listing, whose table is here a view over a
    // procedure that notes every run in a transaction of its own); what another workstation writes
    // afterwards is read; a statement the database refuses is not reported then, but by the read
    // itself, as without the head start.
    void preparingTheExamReadsAhead_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("laboratory database") << QStringLiteral(
            "DROP TABLE IMAGENSCONC;\nCREATE TABLE LEITURAS (N INTEGER);\nSET TERM ^ ;\n"
            "CREATE PROCEDURE LE_CONC RETURNS (NUMEXAME VARCHAR(14), PECA SMALLINT, "
            "IMCO_NR_IMAGEM INTEGER, IMAGEM VARCHAR(255), DESCRICAO BLOB SUB_TYPE TEXT) AS\n"
            "BEGIN\n  IN AUTONOMOUS TRANSACTION DO INSERT INTO LEITURAS VALUES (1);\n"
            "  NUMEXAME = '000123'; PECA = 1; IMCO_NR_IMAGEM = 1; IMAGEM = 'sonda.jpg';\n"
            "  SUSPEND;\nEND^\nSET TERM ; ^\n"
            "CREATE VIEW IMAGENSCONC AS SELECT * FROM LE_CONC;\nCOMMIT;\n");
        QTest::newRow("a listed table missing") << QStringLiteral("DROP TABLE IMAGENSCONC;\nCOMMIT;\n");
    }
    void preparingTheExamReadsAhead() {
        QFETCH(QString, change);
        test::Laboratory lab;
        lab.isql(change);
        const bool probed = change.contains("LEITURAS");
        ScriptedDialogs dialogs;
        TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
        dm.prepareExamReads();
        if (probed)
            QCOMPARE(countRows(dm, "LEITURAS"), 0);
        lab.isql(
            "INSERT INTO IMAGENSMICRO VALUES ('000123', 1, 7, 'novo.jpg', 'escrita depois');\nCOMMIT;\n");
        dm.openHeader("000123");
        QCOMPARE(dm.quDadosGerais()->nome, QStringLiteral("José da Conceição"));
        if (probed) {
            const auto listings = dm.multiUseQuery(sql::imageListing("000123"));
            QCOMPARE(listings[1].rows.back().at(listings[1].column("IMAGEM")).toString(),
                     QStringLiteral("novo.jpg"));
            QCOMPARE(listings[2].rows.at(0).at(listings[2].column("IMAGEM")).toString(),
                     QStringLiteral("sonda.jpg"));
            QCOMPARE(countRows(dm, "LEITURAS"), 1); // the listing itself is counted
        } else {
            try {
                dm.multiUseQuery(sql::imageListing("000123"));
                QFAIL("the listing of a missing table was not refused");
            } catch (const DatabaseError& e) {
                QVERIFY2(e.message().contains("IMAGENSCONC"), qPrintable(e.message()));
                QVERIFY(!e.connectionLost());
            }
        }
        QVERIFY(dialogs.prompts().empty());
    }

    void closingTheExamCommitsTheMainTransaction() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TdmVelmoImage dm(VelmoSettings(lab.programFolder()), dialogs);
        dm.openHeader("000123");
        dm.closeHeader();
        dm.commitMain();
        // The list of open exams starts the main transaction again.
        const ResultSet open = dm.mainQuery(sql::ListaExamesAbertos());
        QStringList numbers;
        for (const auto& row : open.rows)
            numbers << row[open.column("NUMEXAME")].toString();
        QCOMPARE(numbers, QStringList({"000123", "000888", "001000", "2024.0043", "2024/0042"}));
        QCOMPARE(dm.mainQuery(sql::ConsultaCodigoBarra(" 7891234567895 ")).value(0, "NUMEXAME").toString(),
                 QStringLiteral("000888"));
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
