#pragma once

#include "workstation/barcode/readertiming.h"

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace sorvan {
class Dialogs;
namespace data {
class TdmVelmoImage;
}
} // namespace sorvan

namespace sorvan::workstation {

// The exams that can be opened (ListaExamesAbertos), as the dialog's grid shows them: "Exame" and
// "Paciente", by exam number, read only.
class ExamList : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QString numExame;
        QString estado;
        QString nome;
    };
    enum Column { ExamColumn = 0, PatientColumn = 1 };

    using QAbstractTableModel::QAbstractTableModel;
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Row> m_rows;
};

// What the exam selection dialog does, without its widgets: the list, the incremental search, the
// barcode rule and the choice. The dialog TfmExamAbrir connects its controls to it.
class ExamPickerLogic : public QObject {
    Q_OBJECT
public:
    ExamPickerLogic(data::TdmVelmoImage& dm, Dialogs& dialogs, Clock clock = {}, QObject* parent = nullptr);

    ExamList* model() { return &m_model; }
    // Owner of the messages.
    void setWindow(QWidget* window) { m_window = window; }

    // When the dialog is shown: the list is read again; the search text is emptied; the exam chosen
    // last time, if listed, becomes the current row and its number the search text.
    void prepare();
    QString statusText() const { return m_status; }

    // The search column: "Exame" (at most 14 characters) or "Paciente" (at most 50).
    void chooseColumn(ExamList::Column column);
    ExamList::Column column() const { return m_column; }
    int maxLength() const;

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);
    const QString& searchText() const { return m_text; }

    // A character is about to be typed into the search box. The barcode timing belongs to the
    // current entry alone: it starts at the first character typed into an empty box, or over the
    // whole text selected (`replacesAll`). Keys that type nothing (Shift, Ctrl, arrows, Home,
    // End, Tab) never come here.
    void characterTyped(bool replacesAll);
    // The search text changed: the current row becomes the first whose search column begins with
    // it (case-insensitive). An empty text ends the timing; the next character starts it again.
    void changeText(const QString& text);
    // A click on a row: its exam number becomes the search text, and the timing ends, so "Abrir"
    // takes that row.
    void clickRow(int row);

    enum class Result { Opened, Cancelled, StillOpen };
    // "Abrir" (button, double click, Enter). A text typed as fast as a scanner types is a barcode
    // (ConsultaCodigoBarra); anything else takes the current row, as long as the search text leads
    // to it. A text that begins no listed exam is looked up as a barcode as well, so that a code
    // read slowly (or typed by hand) never opens whatever row happened to be current. A barcode of
    // no exam tells the user, empties the search box and keeps the dialog open.
    Result open();
    // The exam chosen at the last confirmation; kept between showings.
    const QString& NumExameEscolhido() const { return m_chosen; }

signals:
    void currentRowChanged(int row);
    // The logic set the search text itself; `selectAll`: the whole text is selected.
    void searchTextSet(const QString& text, bool selectAll);

private:
    void setText(const QString& text, bool selectAll);
    bool textLeadsToRow() const;
    Result openBarcode();

    data::TdmVelmoImage& m_dm;
    Dialogs& m_dialogs;
    ReaderTiming m_timing; // the reader rule (readertiming.h), shared with the main window
    QWidget* m_window = nullptr;
    ExamList m_model;
    QString m_status = QStringLiteral("Exames");
    ExamList::Column m_column = ExamList::ExamColumn;
    int m_currentRow = -1;
    QString m_text;
    QString m_chosen;
};

} // namespace sorvan::workstation
