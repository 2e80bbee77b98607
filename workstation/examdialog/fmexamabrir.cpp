/*
 * Builds the "Abrir Exame" dialog around an ExamPickerLogic it owns and wires the two together in
 * both directions. Clicks on the radios, the grid and the search box go to the logic. The logic's
 * currentRowChanged and searchTextSet move the grid's current index and the search text. An event
 * filter on the grid and the search box sends entry-ending keys to confirm and typed characters to
 * the barcode timing. prepare must run before each exec, and confirm turns the logic's Result into
 * accept, reject, or staying open.
 */
#include "workstation/examdialog/fmexamabrir.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace sorvan::workstation {

namespace {
// The hourglass while the list is read; the normal cursor comes back also when reading fails.
struct CursorEspera {
    // Override cursors stack, so this single set is paired with exactly one restore in the
    // destructor.
    CursorEspera() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QGuiApplication::restoreOverrideCursor(); }
};
} // namespace

// m_logic is built in the initializer list, before any widget exists. setWindow(this) makes the
// barcode notices belong to this dialog.
TfmExamAbrir::TfmExamAbrir(data::TdmVelmoImage& dm, Dialogs& dialogs, Clock clock, QWidget* parent)
    : QDialog(parent), m_logic(dm, dialogs, std::move(clock)) {
    setObjectName(QStringLiteral("fmExamAbrir"));
    setWindowTitle(QStringLiteral("Abrir Exame"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_logic.setWindow(this);

    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("dxDBGrid1"));
    m_grid->setAccessibleName(QStringLiteral("Exames"));
    m_grid->setModel(m_logic.model());
    // The grid is a read-only, single-row picker. The fixed ascending indicator on "Exame" matches
    // the order ExamList::setRows sorts into. Unclickable headers keep the user from asking for
    // another order.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setTabKeyNavigation(false);
    m_grid->setShowGrid(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(ExamList::ExamColumn, Qt::AscendingOrder);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    // "Paciente" keeps its 240 pixels; "Exame" takes the rest of the width.
    m_grid->horizontalHeader()->setSectionResizeMode(ExamList::ExamColumn, QHeaderView::Stretch);
    m_grid->setColumnWidth(ExamList::PatientColumn, 240);
    // Key presses on the grid reach eventFilter before the grid's own keyboard search.
    m_grid->installEventFilter(this);

    m_status = new QLabel(m_logic.statusText());
    m_status->setObjectName(QStringLiteral("StatusBar"));
    // "N Exame(s)" is a value and reads as itself; the list it counts is its buddy.
    m_status->setBuddy(m_grid);
    m_status->setFrameShape(QFrame::StyledPanel);

    m_examRadio = new QRadioButton(QStringLiteral("Exame"));
    m_examRadio->setObjectName(QStringLiteral("RadioButton1"));
    m_examRadio->setAccessibleName(QStringLiteral("Procurar por exame"));
    m_examRadio->setChecked(true);
    m_patientRadio = new QRadioButton(QStringLiteral("Paciente"));
    m_patientRadio->setObjectName(QStringLiteral("RadioButton2"));
    m_patientRadio->setAccessibleName(QStringLiteral("Procurar por paciente"));

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("wwProcura"));
    m_search->setAccessibleName(QStringLiteral("Procurar"));
    // The limit follows the search column; chooseColumn sets it again on every change.
    m_search->setMaxLength(m_logic.maxLength());
    // Room for a whole exam number with the desktop's font (the window was drawn for a small one).
    m_search->setMinimumWidth(m_search->fontMetrics().horizontalAdvance(QString(15, QLatin1Char('0'))));
    m_search->installEventFilter(this);

    m_cancelButton = new QPushButton(QStringLiteral("Cancelar"));
    m_cancelButton->setObjectName(QStringLiteral("buCancelar"));
    // Only "Abrir" reacts as default; the filter catches Enter in the search box before either
    // button sees it.
    m_cancelButton->setAutoDefault(false);
    m_openButton = new QPushButton(QStringLiteral("Abrir"));
    m_openButton->setObjectName(QStringLiteral("buAbrir"));
    m_openButton->setDefault(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_examRadio);
    bottom->addWidget(m_patientRadio);
    bottom->addWidget(m_search, 1);
    bottom->addWidget(m_cancelButton);
    bottom->addWidget(m_openButton);
    // Giving the layout to the dialog reparents every widget created above, so the dialog owns and
    // deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);
    layout->addLayout(bottom);
    setMinimumSize(366, 188);
    resize(minimumSizeHint().expandedTo(QSize(366, 188)));

    connect(m_examRadio, &QRadioButton::clicked, this, [this] { chooseColumn(ExamList::ExamColumn); });
    connect(m_patientRadio, &QRadioButton::clicked, this, [this] { chooseColumn(ExamList::PatientColumn); });
    // textEdited fires only on the user's edits, so the text the logic pushes back through
    // searchTextSet never re-enters changeText.
    connect(m_search, &QLineEdit::textEdited, &m_logic, &ExamPickerLogic::changeText);
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& i) { m_logic.clickRow(i.row()); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { confirm(); });
    // The grid's selection moves feed the logic, and the guard in setCurrentRow ends the round
    // trip.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                m_logic.setCurrentRow(current.isValid() ? current.row() : -1);
            });
    // Row -1 leaves the grid with nothing selected; any other row is made current and scrolled
    // into view.
    connect(&m_logic, &ExamPickerLogic::currentRowChanged, this, [this](int row) {
        if (row < 0) {
            m_grid->clearSelection();
            return;
        }
        const QModelIndex i = m_logic.model()->index(row, 0);
        m_grid->setCurrentIndex(i);
        m_grid->scrollTo(i);
    });
    connect(&m_logic, &ExamPickerLogic::searchTextSet, this, [this](const QString& text, bool selectAll) {
        m_search->setText(text);
        if (selectAll)
            m_search->selectAll();
    });
    connect(m_openButton, &QPushButton::clicked, this, &TfmExamAbrir::confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The inner block ends the wait cursor before the status text and focus are set.
void TfmExamAbrir::prepare() {
    {
        CursorEspera espera;
        m_logic.prepare();
    }
    m_status->setText(m_logic.statusText());
    m_search->setFocus();
}

void TfmExamAbrir::chooseColumn(ExamList::Column column) {
    m_logic.chooseColumn(column);
    // QLineEdit truncates text longer than the new limit, e.g. a long patient name when switching
    // to "Exame".
    m_search->setMaxLength(m_logic.maxLength());
    m_search->setFocus();
}

// StillOpen follows a barcode of no exam; focus returns to the emptied search box for the next
// read.
void TfmExamAbrir::confirm() {
    switch (m_logic.open()) {
    case ExamPickerLogic::Result::Opened:
        accept();
        break;
    case ExamPickerLogic::Result::Cancelled:
        reject();
        break;
    case ExamPickerLogic::Result::StillOpen:
        m_search->setFocus();
        break;
    }
}

// Only key presses are handled; everything else goes on to QDialog.
bool TfmExamAbrir::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_search) {
        if (endsEntry(*key)) {
            confirm();
            return true;
        }
        // The filter runs before the line edit inserts the character, so the timing starts with
        // the first key of an entry. A fully selected text counts as a new entry. The event is not
        // consumed, so the box still types it and changeText follows through textEdited.
        if (typesCharacter(*key))
            m_logic.characterTyped(m_search->hasSelectedText() &&
                                   m_search->selectedText() == m_search->text());
    } else if (watched == m_grid) {
        // Typing on the list goes on in the search box, as a new entry.
        if (typesCharacter(*key)) {
            // The key becomes the start of a fresh search text, cut to the column's limit.
            // changeText is called directly because setText does not emit textEdited. Consuming
            // the event keeps the grid from handling it.
            m_search->setFocus();
            m_logic.characterTyped(true);
            m_search->setText(key->text().left(m_search->maxLength()));
            m_search->setCursorPosition(m_search->text().size());
            m_logic.changeText(m_search->text());
            return true;
        }
        // Enter on the list confirms its current row just as in the search box.
        if (endsEntry(*key)) {
            confirm();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sorvan::workstation
