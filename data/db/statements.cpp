/*
 * Builds each statement the programs send to the laboratory database as text plus parameter
 * values, and renders one back as text for messages. Table and column names are pasted in from the
 * stage that stageForLetter gives; exam numbers, pieces, legends and stored names go only as "?"
 * parameters, appended in the order their marks appear. The fingerprint and the listing loop over
 * the letters A, I, C, R, which gives macroscopy, microscopy, conclusion, reception.
 */
#include "data/db/statements.h"

#include "data/db/stages.h"

namespace sorvan::data {

QString Statement::display() const {
    QString out;
    qsizetype next = 0;
    // Fills each "?" with the next value in order; once the values run out, a "?" stays as it is.
    // Example: text "a=? and b=?" with values {"x", 3} gives "a='x' and b=3", since only QString
    // values get quotes.
    for (const QChar c : text) {
        if (c != '?' || next >= values.size()) {
            out += c;
            continue;
        }
        const QVariant& v = values[next++];
        if (v.isNull())
            out += QStringLiteral("null");
        else if (v.typeId() == QMetaType::QString)
            out += '\'' + v.toString() + '\'';
        else
            out += v.toString();
    }
    return out;
}

namespace sql {

Statement ConsultaCabecalhoExame(const QString& exam) {
    return {QStringLiteral(
                "select REQUISICOES.NUMEXAME, NOME, QTDPECAS, ESTADO from PACIENTES, EXAMES, REQUISICOES "
                "where REQUISICOES.NUMEXAME=exames.NUMEXAME and PACIENTES.PACI_NR_PACIENTE = "
                "REQUISICOES.PACIENTEID and REQUISICOES.NUMEXAME=?"),
            {exam}};
}

Statement ListaExamesAbertos() {
    return {QStringLiteral(
                "SELECT Exames.NumExame, Exames.Estado, Pacientes.Nome\r\n"
                "FROM Pacientes RIGHT JOIN (Exames LEFT JOIN Requisicoes ON Exames.NumExame = "
                "Requisicoes.NumExame) ON Pacientes.PACI_NR_PACIENTE = Requisicoes.PacienteID\r\n"
                "where estado in ('A','I','C') and (EXAM_IN_BLOQUEADO <>'T' or EXAM_IN_BLOQUEADO is null)\r\n"
                "ORDER BY Exames.NumExame"),
            {}};
}

Statement ConsultaCodigoBarra(const QString& barcode) {
    return {QStringLiteral("SELECT E.NUMEXAME FROM EXAMES E WHERE E.EX_NR_CODIGO_BARRA = ?"),
            {barcode.trimmed()}};
}

Statement patientOfExam(const QString& exam) {
    return {QStringLiteral("select NOME from PACIENTES, REQUISICOES where PACIENTES.PACI_NR_PACIENTE = "
                           "REQUISICOES.PACIENTEID and REQUISICOES.NUMEXAME=?"),
            {exam}};
}

Statement imageFingerprint(const QString& exam) {
    QStringList parts;
    QVariantList values;
    // Each subquery yields "count:sum" for one table, and the four are joined with '|' into the
    // one column IMAGENS, like "3:1520|0:0|1:88|2:140"; a change to any table's rows changes the
    // text.
    for (const char* letter : {"A", "I", "C", "R"}) {
        const Stage& s = stageForLetter(QString::fromLatin1(letter));
        // RDB$RECORD_VERSION is the number of the transaction that wrote the row: a row filed since is
        // a larger one, a row removed lowers the count, a legend saved writes a new one. Nothing but the
        // rows' headers is read, so the look costs little even on an exam of thousands of images.
        parts << QStringLiteral("(select count(*) || ':' || coalesce(sum(RDB$RECORD_VERSION), 0) from %1 "
                                "where NUMEXAME=?)")
                     .arg(s.table);
        // Four "?" marks, so the exam is added once per subquery.
        values << exam;
    }
    // RDB$DATABASE holds one row, so the query returns exactly one row, "0:0" parts included, even
    // for an exam with no images.
    return {QStringLiteral("select ") + parts.join(QStringLiteral(" || '|' || ")) +
                QStringLiteral(" IMAGENS from RDB$DATABASE"),
            values};
}

Statement QtdImagens(const QString& stageLetter, const QString& exam, int piece) {
    const Stage& stage = stageForLetter(stageLetter);
    return {QStringLiteral("select count(*) Qtd from ") + stage.table +
                QStringLiteral(" where NUMEXAME=? and PECA=?"),
            {exam, piece}};
}

QString listedLegend(const QVariantList& row) {
    const QVariant& inRow = row.at(5);
    // Columns 3 and 5 are DESCRICAO and LEGENDA of the listing, and at most one of them carries
    // the legend; when both are null, toString() of the null DESCRICAO gives the empty text.
    return inRow.isNull() ? row.at(3).toString() : inRow.toString();
}

std::vector<Statement> imageListing(const QString& exam) {
    std::vector<Statement> result;
    for (const char* letter : {"A", "I", "C", "R"}) {
        // The first arg() fills %1 and %2, the second fills every %3 with kLegendInRow: a legend
        // of 1000 characters comes as LEGENDA, one of 1001 as DESCRICAO.
        const Stage& s = stageForLetter(QString::fromLatin1(letter));
        // A legend is a text blob, and a blob is read apart, two round trips each: an exam of two
        // hundred legends took four hundred. A legend of the usual length comes in the row as text
        // (LEGENDA); only a longer one comes as the blob (DESCRICAO, else null).
        result.push_back(
            {QStringLiteral("select NUMEXAME, PECA, %1, iif(char_length(DESCRICAO) > %3, DESCRICAO, null) "
                            "DESCRICAO, IMAGEM, iif(char_length(DESCRICAO) <= %3, cast(DESCRICAO as "
                            "varchar(%3)), null) LEGENDA from %2 where NUMEXAME=? order by PECA, %1")
                 .arg(s.orderColumn, s.table)
                 .arg(kLegendInRow),
             {exam}});
    }
    return result;
}

Statement insertImage(const QString& stageLetter, const QString& exam, int piece, const QString& storedName,
                      int orderNumber) {
    const Stage& stage = stageForLetter(stageLetter);
    // Reception writes no piece or order number; TIPO takes the letter "R", and `piece` and
    // `orderNumber` go unused.
    if (stage.letter == QLatin1String("R"))
        return {QStringLiteral("insert into IMAGENS (NUMEXAME, TIPO, IMAGEM) values(?,?,?)"),
                {exam, stage.letter, storedName}};
    return {QStringLiteral("insert into %1 (NUMEXAME,PECA,IMAGEM,%2) values(?,?,?,?)")
                .arg(stage.table, stage.orderColumn),
            {exam, piece, storedName, orderNumber}};
}

Statement orderTaken(const QString& stageLetter, const QString& exam, int piece, int orderNumber) {
    const Stage& s = stageForLetter(stageLetter);
    return {QStringLiteral("select count(*) Qtd from %1 where NUMEXAME=? and PECA=? and %2=?")
                .arg(s.table, s.orderColumn),
            {exam, piece, orderNumber}};
}

Statement nameRegistered(const QString& storedName) {
    // Names the four tables itself and sends the name once per subquery; any total above 0 means
    // some row of any exam or stage already holds the name.
    return {QStringLiteral("select (select count(*) from IMAGENSMACRO where IMAGEM=?) + "
                           "(select count(*) from IMAGENSMICRO where IMAGEM=?) + "
                           "(select count(*) from IMAGENSCONC where IMAGEM=?) + "
                           "(select count(*) from IMAGENS where IMAGEM=?) Qtd from RDB$DATABASE"),
            {storedName, storedName, storedName, storedName}};
}

namespace {
// "PECA =?" for a piece, "PECA is null" for a reception row the database left without one.
QString pieceCondition(const QVariant& piece, QVariantList& values) {
    // A null piece adds no value, which keeps the values aligned with the "?" marks; "PECA = ?"
    // with a null would match no row, since a comparison with null is never true.
    if (piece.isNull())
        return QStringLiteral("PECA is null");
    values << piece;
    return QStringLiteral("PECA =?");
}
} // namespace

Statement updateLegend(const QString& stageLetter, const QString& legend, const QString& exam,
                       const QVariant& piece, const QVariant& orderNumber) {
    const Stage& stage = stageForLetter(stageLetter);
    // Values follow the marks of the text: legend, exam, the piece when not null, order number; %3
    // sits before %2 in the text, so the piece condition comes before the order column.
    QVariantList values{legend, exam};
    const QString pieceText = pieceCondition(piece, values);
    values << orderNumber;
    return {QStringLiteral("update %1 set DESCRICAO = ? where NUMEXAME=? and %3 and %2 = ?")
                .arg(stage.table, stage.orderColumn, pieceText),
            values};
}

Statement removeImage(const QString& stageLetter, const QString& exam, const QVariant& piece,
                      const QVariant& orderNumber) {
    const Stage& stage = stageForLetter(stageLetter);
    // Same order as updateLegend, without the legend first.
    QVariantList values{exam};
    const QString pieceText = pieceCondition(piece, values);
    values << orderNumber;
    return {QStringLiteral("delete from %1 where NUMEXAME=? and %3 and %2 = ?")
                .arg(stage.table, stage.orderColumn, pieceText),
            values};
}

} // namespace sql
} // namespace sorvan::data
