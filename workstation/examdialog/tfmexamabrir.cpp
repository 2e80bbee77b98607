/*
 * Builds and runs the "Abrir Exame" picker. Its widgets sit over an ExamPickerLogic member that
 * holds the list, the current row, the search text and the choice. Signals run both ways: the
 * radios, grid clicks and search edits call into the logic, while its currentRowChanged and
 * searchTextSet lambdas move the grid and the search box. The event filter turns Return/Enter into
 * abrir and printable keys into barcode timing, carrying keys typed on the grid over to the search
 * box. preparar is meant to run before each showing.
 */
#include "workstation/examdialog/tfmexamabrir.h"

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
    // Each setOverrideCursor pushes onto a stack; the destructor pops exactly this one, also
    // during unwinding.
    CursorEspera() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QGuiApplication::restoreOverrideCursor(); }
};
} // namespace

// The logic member exists before the widgets; setWindow(this) parents the not-found notice to the
// dialog.
TfmExamAbrir::TfmExamAbrir(data::TdmVelmoImage& dm, Dialogs& dialogs, Relogio relogio, QWidget* parent)
    : QDialog(parent), m_logica(dm, dialogs, std::move(relogio)) {
    setObjectName(QStringLiteral("fmExamAbrir"));
    setWindowTitle(QStringLiteral("Abrir Exame"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_logica.setWindow(this);

    m_grade = new QTableView;
    m_grade->setObjectName(QStringLiteral("dxDBGrid1"));
    m_grade->setAccessibleName(QStringLiteral("Exames"));
    m_grade->setModel(m_logica.model());
    // Read-only, whole-row, single selection; Tab leaves the grid instead of walking its cells.
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grade->setTabKeyNavigation(false);
    m_grade->setShowGrid(false);
    m_grade->verticalHeader()->hide();
    // Rows are one text line plus 4 pixels high.
    m_grade->verticalHeader()->setDefaultSectionSize(m_grade->fontMetrics().height() + 4);
    m_grade->horizontalHeader()->setSortIndicatorShown(true);
    // The indicator is fixed to match the exam-number sort of ListaExames rows, and unclickable
    // sections keep it from changing.
    m_grade->horizontalHeader()->setSortIndicator(ListaExames::ColunaExame, Qt::AscendingOrder);
    m_grade->horizontalHeader()->setSectionsClickable(false);
    // "Paciente" keeps its 240 pixels; "Exame" takes the rest of the width.
    m_grade->horizontalHeader()->setSectionResizeMode(ListaExames::ColunaExame, QHeaderView::Stretch);
    m_grade->setColumnWidth(ListaExames::ColunaPaciente, 240);
    // The filter lets typing on the grid start a search.
    m_grade->installEventFilter(this);

    m_status = new QLabel(m_logica.statusText());
    m_status->setObjectName(QStringLiteral("StatusBar"));
    // "N Exame(s)" is a value and reads as itself; the list it counts is its buddy.
    m_status->setBuddy(m_grade);
    m_status->setFrameShape(QFrame::StyledPanel);

    m_radioExame = new QRadioButton(QStringLiteral("Exame"));
    m_radioExame->setObjectName(QStringLiteral("RadioButton1"));
    m_radioExame->setAccessibleName(QStringLiteral("Procurar por exame"));
    m_radioExame->setChecked(true);
    m_radioPaciente = new QRadioButton(QStringLiteral("Paciente"));
    m_radioPaciente->setObjectName(QStringLiteral("RadioButton2"));
    m_radioPaciente->setAccessibleName(QStringLiteral("Procurar por paciente"));

    m_procura = new QLineEdit;
    m_procura->setObjectName(QStringLiteral("wwProcura"));
    m_procura->setAccessibleName(QStringLiteral("Procurar"));
    // The box's limit follows the chosen column and is set again in escolherColuna.
    m_procura->setMaxLength(m_logica.maxLength());
    // Room for a whole exam number with the desktop's font (the window was drawn for a small one).
    m_procura->setMinimumWidth(m_procura->fontMetrics().horizontalAdvance(QString(15, QLatin1Char('0'))));
    m_procura->installEventFilter(this);

    m_cancelar = new QPushButton(QStringLiteral("Cancelar"));
    m_cancelar->setObjectName(QStringLiteral("buCancelar"));
    m_cancelar->setAccessibleName(QStringLiteral("Cancelar"));
    // Cancelar never becomes default on focus; Enter in the search box is caught by the filter
    // first.
    m_cancelar->setAutoDefault(false);
    m_abrir = new QPushButton(QStringLiteral("Abrir"));
    m_abrir->setObjectName(QStringLiteral("buAbrir"));
    m_abrir->setAccessibleName(QStringLiteral("Abrir"));
    m_abrir->setDefault(true);

    auto* baixo = new QHBoxLayout;
    baixo->addWidget(m_radioExame);
    baixo->addWidget(m_radioPaciente);
    baixo->addWidget(m_procura, 1);
    baixo->addWidget(m_cancelar);
    baixo->addWidget(m_abrir);
    // Installing the layout on the dialog reparents all the widgets made above, so the dialog
    // deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(m_grade, 1);
    layout->addWidget(m_status);
    layout->addLayout(baixo);
    // The size is at least 366 by 188, grown to the layout's hint when that is larger.
    setMinimumSize(366, 188);
    resize(minimumSizeHint().expandedTo(QSize(366, 188)));

    connect(m_radioExame, &QRadioButton::clicked, this, [this] { escolherColuna(ListaExames::ColunaExame); });
    connect(m_radioPaciente, &QRadioButton::clicked, this,
            [this] { escolherColuna(ListaExames::ColunaPaciente); });
    // Only user edits emit textEdited, so texts set through searchTextSet are not fed back into
    // changeText.
    connect(m_procura, &QLineEdit::textEdited, &m_logica, &ExamPickerLogic::changeText);
    connect(m_grade, &QTableView::clicked, this,
            [this](const QModelIndex& i) { m_logica.clickRow(i.row()); });
    connect(m_grade, &QTableView::doubleClicked, this, [this] { abrir(); });
    // ExamPickerLogic::setCurrentRow ignores an unchanged row, which stops the loop with the
    // lambda below.
    connect(m_grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) { m_logica.setCurrentRow(atual.isValid() ? atual.row() : -1); });
    connect(&m_logica, &ExamPickerLogic::currentRowChanged, this, [this](int linha) {
        // A negative row clears the selection; any other row becomes current and is scrolled into
        // view.
        if (linha < 0) {
            m_grade->clearSelection();
            return;
        }
        const QModelIndex i = m_logica.model()->index(linha, 0);
        m_grade->setCurrentIndex(i);
        m_grade->scrollTo(i);
    });
    // With `selecionar` the whole text is selected, so the next key counts as a new entry in
    // characterTyped.
    connect(&m_logica, &ExamPickerLogic::searchTextSet, this, [this](const QString& texto, bool selecionar) {
        m_procura->setText(texto);
        if (selecionar)
            m_procura->selectAll();
    });
    connect(m_abrir, &QPushButton::clicked, this, &TfmExamAbrir::abrir);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// The block ends the wait cursor as soon as the list is read, before the count and focus are
// updated.
void TfmExamAbrir::preparar() {
    {
        CursorEspera espera;
        m_logica.prepare();
    }
    m_status->setText(m_logica.statusText());
    m_procura->setFocus();
}

void TfmExamAbrir::escolherColuna(ListaExames::Coluna coluna) {
    m_logica.chooseColumn(coluna);
    // Switching to a shorter limit truncates the box's text, as QLineEdit does for any text over
    // maxLength.
    m_procura->setMaxLength(m_logica.maxLength());
    m_procura->setFocus();
}

// Opened accepts and Cancelled rejects; StillOpen keeps the dialog up with focus in the emptied
// box.
void TfmExamAbrir::abrir() {
    switch (m_logica.open()) {
    case ExamPickerLogic::Result::Opened:
        accept();
        break;
    case ExamPickerLogic::Result::Cancelled:
        reject();
        break;
    case ExamPickerLogic::Result::StillOpen:
        m_procura->setFocus();
        break;
    }
}

namespace {
// Whether the key types a character into a line edit; Shift, Ctrl, arrows, Home, End, Tab and
// shortcuts do not.
bool digitaCaractere(const QKeyEvent& tecla) {
    // Shift is allowed because it types capitals; Ctrl, Alt or Meta mean a shortcut. Keys with no
    // printable text, such as arrows, Home, End and Tab, are excluded.
    const QString texto = tecla.text();
    return !texto.isEmpty() && texto.at(0).isPrint() &&
           !(tecla.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
} // namespace

// Only key presses on the two watched widgets are handled; the rest goes to QDialog.
bool TfmExamAbrir::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* tecla = static_cast<QKeyEvent*>(event);
    if (watched == m_procura) {
        // Both the main Return and the keypad Enter confirm, and the key is consumed so the
        // default button is not also clicked.
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            abrir();
            return true;
        }
        // The filter sees the key before the box inserts it, so the timing starts on the first
        // character. The event passes on, the box types it, and textEdited reaches changeText.
        if (digitaCaractere(*tecla))
            m_logica.characterTyped(m_procura->hasSelectedText() &&
                                    m_procura->selectedText() == m_procura->text());
    } else if (watched == m_grade) {
        // Typing on the list goes on in the search box, as a new entry.
        if (digitaCaractere(*tecla)) {
            // The key becomes a fresh search text, cut to maxLength, with the cursor at its end.
            // changeText is called by hand because setText emits no textEdited. The key is
            // consumed so the grid's own search does not act on it.
            m_procura->setFocus();
            m_logica.characterTyped(true);
            m_procura->setText(tecla->text().left(m_procura->maxLength()));
            m_procura->setCursorPosition(m_procura->text().size());
            m_logica.changeText(m_procura->text());
            return true;
        }
        // Enter on the grid confirms its current row.
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            abrir();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sorvan::workstation
