/*
 * Checks the image stages and the SQL builders. stageForLetter maps a letter to a table, ordering
 * column and name, and stages() gives the chooser order. Each sql builder returns a Statement
 * whose display(), with its values written in place, must equal a fixed text character for
 * character. A final test checks that the values stay in Statement::values and never enter
 * Statement::text.
 */
#include "data/db/stages.h"
#include "data/db/statements.h"

#include <QTest>

using namespace sorvan::data;

// The statements as the laboratory reads them (values written in place) must be exactly the texts
// the rest of Velmo knows; the values themselves travel as parameters.
class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void letterToTable_data() {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("name");
        QTest::newRow("R") << "R"
                           << "IMAGENS"
                           << "IMAGENS_ID"
                           << "Recepção";
        QTest::newRow("C") << "C"
                           << "IMAGENSCONC"
                           << "IMCO_NR_IMAGEM"
                           << "Conclusão";
        QTest::newRow("I") << "I"
                           << "IMAGENSMICRO"
                           << "IMMI_NR_IMAGEM"
                           << "Microscopia";
        QTest::newRow("A") << "A"
                           << "IMAGENSMACRO"
                           << "IMMA_NR_IMAGEM"
                           << "Macroscopia";
        QTest::newRow("empty") << ""
                               << "IMAGENSMACRO"
                               << "IMMA_NR_IMAGEM"
                               << "Macroscopia";
        QTest::newRow("lower case r") << "r"
                                      << "IMAGENSMACRO"
                                      << "IMMA_NR_IMAGEM"
                                      << "Macroscopia";
        QTest::newRow("other state") << "L"
                                     << "IMAGENSMACRO"
                                     << "IMMA_NR_IMAGEM"
                                     << "Macroscopia";
        QTest::newRow("two letters") << "RI"
                                     << "IMAGENSMACRO"
                                     << "IMMA_NR_IMAGEM"
                                     << "Macroscopia";
    }
    void letterToTable() {
        QFETCH(QString, letter);
        const Stage& s = stageForLetter(letter);
        QTEST(s.table, "table");
        QTEST(s.orderColumn, "column");
        QTEST(s.name, "name");
    }

    // Joining each letter with its chooserIndex checks order and index together: R, C, I, A with
    // indices 0 to 3.
    void chooserOrder() {
        QStringList letters;
        for (const Stage& s : stages())
            letters << s.letter + QString::number(s.chooserIndex);
        QCOMPARE(letters, QStringList({"R0", "C1", "I2", "A3"}));
    }

    void texts_data() {
        // QTest::addColumn needs Statement to be declared as a Qt metatype.
        QTest::addColumn<Statement>("statement");
        QTest::addColumn<QString>("text");
        // display() writes the values in as quoted literals. Mixed case, CRLF breaks and spacing
        // must match exactly.
        QTest::newRow("header")
            << sql::ConsultaCabecalhoExame("000123")
            << "select REQUISICOES.NUMEXAME, NOME, QTDPECAS, ESTADO from PACIENTES, EXAMES, REQUISICOES "
               "where REQUISICOES.NUMEXAME=exames.NUMEXAME and PACIENTES.PACI_NR_PACIENTE = "
               "REQUISICOES.PACIENTEID and REQUISICOES.NUMEXAME='000123'";
        QTest::newRow("open exams")
            << sql::ListaExamesAbertos()
            << "SELECT Exames.NumExame, Exames.Estado, Pacientes.Nome\r\nFROM Pacientes RIGHT JOIN (Exames "
               "LEFT JOIN "
               "Requisicoes ON Exames.NumExame = Requisicoes.NumExame) ON Pacientes.PACI_NR_PACIENTE = "
               "Requisicoes.PacienteID\r\nwhere estado in ('A','I','C') and (EXAM_IN_BLOQUEADO <>'T' or "
               "EXAM_IN_BLOQUEADO is null)\r\nORDER BY Exames.NumExame";
        // The barcode is trimmed before it becomes a value, so '  789 ' shows as '789'.
        QTest::newRow("barcode, trimmed")
            << sql::ConsultaCodigoBarra("  789 ")
            << "SELECT E.NUMEXAME FROM EXAMES E WHERE E.EX_NR_CODIGO_BARRA = '789'";
        QTest::newRow("count")
            << sql::QtdImagens("I", "2024/0042", 2)
            << "select count(*) Qtd from IMAGENSMICRO where NUMEXAME='2024/0042' and PECA=2";
        // For R, the piece 2 and the order 3 go unused: the row goes to IMAGENS with TIPO 'R' and
        // no PECA column.
        QTest::newRow("reception insert")
            << sql::insertImage("R", "000123", 2, "2024\\05\\000123R3.jpg", 3)
            << "insert into IMAGENS (NUMEXAME, TIPO, IMAGEM) values('000123','R',"
               "'2024\\05\\000123R3.jpg')";
        // Other stages write PECA and their own order column, here IMCO_NR_IMAGEM set to 3.
        QTest::newRow("stage insert") << sql::insertImage("C", "000123", 2, "2024\\05\\000123C23.jpg", 3)
                                      << "insert into IMAGENSCONC (NUMEXAME,PECA,IMAGEM,IMCO_NR_IMAGEM) "
                                         "values('000123',2,'2024\\05\\000123C23.jpg',3)";
        QTest::newRow("legend")
            << sql::updateLegend("R", "Frasco", "000123", 1, 17)
            << "update IMAGENS set DESCRICAO = 'Frasco' where NUMEXAME='000123' and PECA =1 and "
               "IMAGENS_ID = 17";
        // A null QVariant piece turns the PECA test into 'is null', since in SQL '= null' matches
        // no row.
        QTest::newRow("legend of a reception row without piece")
            << sql::updateLegend("R", "Frasco", "000123", QVariant(), 17)
            << "update IMAGENS set DESCRICAO = 'Frasco' where NUMEXAME='000123' and PECA is null and "
               "IMAGENS_ID = 17";
        QTest::newRow("removal")
            << sql::removeImage("A", "000123", 2, 1)
            << "delete from IMAGENSMACRO where NUMEXAME='000123' and PECA =2 and IMMA_NR_IMAGEM = 1";
        // imageListing returns four statements, ordered A, I, C, R. Descriptions longer than 1000
        // characters come back in DESCRICAO and shorter ones in LEGENDA as varchar(1000), so a row
        // fills at most one of the two.
        const auto listing = sql::imageListing("7");
        const auto listed = [](const char* order, const char* table) {
            return QStringLiteral(
                       "select NUMEXAME, PECA, %1, iif(char_length(DESCRICAO) > 1000, DESCRICAO, null) "
                       "DESCRICAO, IMAGEM, iif(char_length(DESCRICAO) <= 1000, cast(DESCRICAO as "
                       "varchar(1000)), null) LEGENDA from %2 where NUMEXAME='7' order by PECA, %1")
                .arg(QLatin1String(order), QLatin1String(table));
        };
        const QString expected[] = {listed("IMMA_NR_IMAGEM", "IMAGENSMACRO"),
                                    listed("IMMI_NR_IMAGEM", "IMAGENSMICRO"),
                                    listed("IMCO_NR_IMAGEM", "IMAGENSCONC"), listed("IMAGENS_ID", "IMAGENS")};
        // at() takes a size_t, hence the cast; the rows are named listing 1 to listing 4.
        for (int i = 0; i < 4; ++i)
            QTest::addRow("listing %d", i + 1) << listing.at(size_t(i)) << expected[i];
    }
    void texts() {
        QFETCH(Statement, statement);
        QTEST(statement.display(), "text");
    }

    // A quote in a value stays a value: it is a parameter, never part of the text sent.
    void valuesNeverEnterTheText() {
        // Both the legend and the exam number carry quotes and SQL words. The checks show that
        // neither reaches the text and that the legend is the first bound value.
        const Statement s = sql::updateLegend("A", "it's; drop table EXAMES", "1' or '1'='1", 1, 1);
        QVERIFY(!s.text.contains("drop"));
        QVERIFY(!s.text.contains('\''));
        QCOMPARE(s.values.at(0).toString(), QStringLiteral("it's; drop table EXAMES"));
    }
};

// Builds a main() without a GUI application for this class; the .moc include supplies its
// meta-object code.
QTEST_GUILESS_MAIN(TestStatements)
#include "test_statements.moc"
