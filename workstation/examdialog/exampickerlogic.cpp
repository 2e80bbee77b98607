/*
 * Keeps the list of openable exams as a read-only two-column table model and runs the selection
 * dialog's choice without any widgets. prepare refills the model from the open-exams query and
 * puts back the last chosen exam. characterTyped, changeText and clickRow keep the search text,
 * the current row and the barcode timing in step. open then picks either the current row or a
 * barcode lookup and stores the number in m_chosen, which outlives each showing. Views follow the
 * state only through the currentRowChanged and searchTextSet signals.
 */
#include "workstation/examdialog/exampickerlogic.h"

#include "data/db/dmvelmoimage.h"
#include "platform/dialogs/dialogs.h"

#include <algorithm>

namespace sorvan::workstation {

// Resetting around the swap makes attached views drop every old index. The stable,
// case-insensitive sort keeps query order among equal numbers ("a10" and "A10" stay as read). It
// compares text, not numbers, so "10" sorts before "9".
void ExamList::setRows(std::vector<Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) {
        return QString::compare(a.numExame, b.numExame, Qt::CaseInsensitive) < 0;
    });
    endResetModel();
}

// A valid parent means a child of some cell; the table is flat, so none has children.
int ExamList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ExamList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

// Only display and accessible text are answered; every column other than ExamColumn shows the
// patient name, and estado is never shown.
QVariant ExamList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    const Row& l = m_rows[size_t(index.row())];
    return index.column() == ExamColumn ? l.numExame : l.nome;
}

QVariant ExamList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == ExamColumn ? QStringLiteral("Exame") : QStringLiteral("Paciente");
}

// Rows can be selected but never edited.
Qt::ItemFlags ExamList::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

ExamPickerLogic::ExamPickerLogic(data::TdmVelmoImage& dm, Dialogs& dialogs, Clock clock, QObject* parent)
    : QObject(parent), m_dm(dm), m_dialogs(dialogs), m_timing(std::move(clock)) {}

// The model is emptied and m_currentRow set directly, without a signal, so the later
// setCurrentRow(0) always differs and emits. With 3 rows the status is "3 Exame(s)" and row 0
// becomes current. A previous choice found again is selected in full, so the next key replaces it.
void ExamPickerLogic::prepare() {
    m_model.setRows({});
    m_currentRow = -1;
    const data::ResultSet rs = m_dm.mainQuery(data::sql::ListaExamesAbertos());
    std::vector<ExamList::Row> rows;
    rows.reserve(rs.rows.size());
    for (size_t i = 0; i < rs.rows.size(); ++i)
        rows.push_back({rs.value(i, QStringLiteral("NUMEXAME")).toString(),
                        rs.value(i, QStringLiteral("ESTADO")).toString(),
                        rs.value(i, QStringLiteral("NOME")).toString()});
    m_model.setRows(std::move(rows));
    m_status = QStringLiteral("%1 Exame(s)").arg(m_model.rowCount());
    setCurrentRow(m_model.rowCount() > 0 ? 0 : -1);

    setText({}, false);
    if (m_chosen.isEmpty())
        return;
    const auto& l = m_model.rows();
    for (size_t i = 0; i < l.size(); ++i) {
        if (QString::compare(l[i].numExame, m_chosen, Qt::CaseInsensitive) == 0) {
            setCurrentRow(int(i));
            setText(l[i].numExame, true);
            return;
        }
    }
}

void ExamPickerLogic::chooseColumn(ExamList::Column column) {
    m_column = column;
}

int ExamPickerLogic::maxLength() const {
    return m_column == ExamList::ExamColumn ? data::kExamNumberLength : data::kPatientNameLength;
}

// The equality guard stops the echo between this signal and the grid's own currentRowChanged,
// which calls back here.
void ExamPickerLogic::setCurrentRow(int row) {
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    emit currentRowChanged(row);
}

void ExamPickerLogic::characterTyped(bool replacesAll) {
    if (m_text.isEmpty() || replacesAll)
        m_timing.start();
}

// Takes the first prefix match in model order, which is by exam number even when searching by
// patient. With no match the current row stays where it was.
void ExamPickerLogic::changeText(const QString& text) {
    m_text = text;
    if (text.isEmpty()) {
        m_timing.reset();
        return;
    }
    const auto& l = m_model.rows();
    for (size_t i = 0; i < l.size(); ++i) {
        const QString& value = m_column == ExamList::ExamColumn ? l[i].numExame : l[i].nome;
        if (value.startsWith(text, Qt::CaseInsensitive)) {
            setCurrentRow(int(i));
            return;
        }
    }
}

void ExamPickerLogic::setText(const QString& text, bool selectAll) {
    m_text = text;
    if (text.isEmpty())
        m_timing.reset();
    emit searchTextSet(text, selectAll);
}

// Rows outside the model are ignored. Ending the timing keeps a click from being read as scanner
// input.
void ExamPickerLogic::clickRow(int row) {
    if (row < 0 || row >= m_model.rowCount())
        return;
    setCurrentRow(row);
    setText(m_model.rows()[size_t(row)].numExame, false);
    m_timing.reset();
}

// An empty text would match every row; open only calls this with a non-empty text.
bool ExamPickerLogic::textLeadsToRow() const {
    const auto& l = m_model.rows();
    return std::any_of(l.begin(), l.end(), [this](const ExamList::Row& row) {
        const QString& value = m_column == ExamList::ExamColumn ? row.numExame : row.nome;
        return value.startsWith(m_text, Qt::CaseInsensitive);
    });
}

// The timing is read and then ended before either path. Example: "123" typed at reader speed, or
// "xyz" that starts no row, goes to the barcode lookup. Otherwise the current row's number is
// taken, and no current row gives Cancelled.
ExamPickerLogic::Result ExamPickerLogic::open() {
    const bool scanner = !m_text.isEmpty() && m_timing.atReaderSpeed();
    m_timing.reset();
    if (scanner || (!m_text.isEmpty() && !textLeadsToRow()))
        return openBarcode();
    m_chosen = m_currentRow >= 0 && m_currentRow < m_model.rowCount()
                   ? m_model.rows()[size_t(m_currentRow)].numExame
                   : QString();
    return m_chosen.isEmpty() ? Result::Cancelled : Result::Opened;
}

ExamPickerLogic::Result ExamPickerLogic::openBarcode() {
    const data::ResultSet rs = m_dm.mainQuery(data::sql::ConsultaCodigoBarra(m_text));
    // No exam for the code: the search box is emptied, the user told, and the dialog stays up.
    if (rs.empty()) {
        setText({}, false);
        m_dialogs.notice(m_window, examNotFoundText());
        return Result::StillOpen;
    }
    // Only the first result row counts; an empty number there gives Cancelled.
    m_chosen = rs.value(0, QStringLiteral("NUMEXAME")).toString();
    return m_chosen.isEmpty() ? Result::Cancelled : Result::Opened;
}

} // namespace sorvan::workstation
