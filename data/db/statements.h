#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <vector>

namespace sorvan::data {

// One statement to the laboratory database: its text, with "?" where a value goes, and the values.
// Values always travel as statement parameters, so a quote in an exam number or a legend cannot
// change or break a statement; table and column names come only from the stage table.
struct Statement {
    QString text;
    QVariantList values;

    // The statement as the laboratory reads it, each value written in place (text between single
    // quotes, numbers in decimal). For messages only; it is never sent to the database.
    QString display() const;

    bool operator==(const Statement&) const = default;
};

// Every statement the two programs send, built in this one place.
namespace sql {

// The exam header: one row with NUMEXAME, NOME, QTDPECAS, ESTADO, or none.
Statement ConsultaCabecalhoExame(const QString& exam);
// The exams that can be opened: NUMEXAME, ESTADO, NOME, by exam number.
Statement ListaExamesAbertos();
// The exam of a barcode (the barcode is trimmed).
Statement ConsultaCodigoBarra(const QString& barcode);
// The patient of an exam (column NOME); no row when the exam has no request or patient.
Statement patientOfExam(const QString& exam);
// What the exam's image rows look like, in one row: for each stage table (macroscopy, microscopy,
// conclusion, reception) the count of the exam's rows and the sum of the numbers of the transactions
// that wrote them. Rows added, removed or rewritten (a legend saved) by another workstation change it;
// it reads no column of the rows, in one round trip.
Statement imageFingerprint(const QString& exam);
// The number of images of one stage and piece (column Qtd).
Statement QtdImagens(const QString& stageLetter, const QString& exam, int piece);
// The four listings in the order they are always run: macroscopy, microscopy, conclusion, reception.
// Columns: NUMEXAME, PECA, order column, DESCRICAO (the legend when longer than kLegendInRow
// characters, else null), IMAGEM, LEGENDA (the legend up to kLegendInRow characters, else null).
// listedLegend() gives a row's legend either way.
constexpr int kLegendInRow = 1000;
std::vector<Statement> imageListing(const QString& exam);
QString listedLegend(const QVariantList& row);
// The row of a newly filed image: reception rows get their id and piece from the database; every
// other stage writes piece and order number.
Statement insertImage(const QString& stageLetter, const QString& exam, int piece, const QString& storedName,
                      int orderNumber);
// Whether an order number of one stage and piece of an exam is held by a row (column Qtd).
Statement orderTaken(const QString& stageLetter, const QString& exam, int piece, int orderNumber);
// How many rows of the four image tables register one stored name (column Qtd). Exam numbers that
// differ only in a character a file name cannot hold ("2024/0042", "2024.0042") share file names.
Statement nameRegistered(const QString& storedName);
// The legend of one image; `piece` and `orderNumber` as the listing read them. A reception row
// without piece (NULL) is found by "PECA is null".
Statement updateLegend(const QString& stageLetter, const QString& legend, const QString& exam,
                       const QVariant& piece, const QVariant& orderNumber);
// Removal of one image row.
Statement removeImage(const QString& stageLetter, const QString& exam, const QVariant& piece,
                      const QVariant& orderNumber);

} // namespace sql
} // namespace sorvan::data
