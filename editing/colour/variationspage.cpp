/*
 * Builds the colour variation page: a column of controls beside a three-by-three grid of seven
 * tool buttons. The shown file is decoded once into a reduced copy. Every choice or click first
 * updates the ColourVariations state; MontarVariacoes then derives the seven cell pictures from
 * that copy and refreshes the icons and labels. Salvar applies the centre value to the full-size
 * file on a worker thread, and a local event loop keeps the window painting while it runs.
 */
#include "editing/colour/variationspage.h"

#include "editing/page/busycursor.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/imaging/imageio.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace sorvan::editing {

namespace {
const QSize kCell(200, 150);
const QSize kCentre(300, 225);
} // namespace

VariationsPage::VariationsPage(Dialogs& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("PaginaVariacoesCor"));
    setAccessibleName(QStringLiteral("Corrigir visualizando"));

    auto* controls = new QGridLayout;
    auto caption = [this](const QString& text, QWidget* field) {
        auto* l = new QLabel(text, this);
        l->setBuddy(field);
        return l;
    };
    m_cbCorAlterar = new QComboBox(this);
    m_cbCorAlterar->setObjectName(QStringLiteral("cbCorAlterar"));
    m_cbCorAlterar->setAccessibleName(QStringLiteral("Característica"));
    m_cbCorAlterar->addItems(ColourVariations::characteristics());
    // No item is selected at first, in step with the None characteristic that ColourVariations
    // starts with.
    m_cbCorAlterar->setCurrentIndex(-1);
    m_edCorVariar = new QSpinBox(this);
    m_edCorVariar->setObjectName(QStringLiteral("edCorVariar"));
    m_edCorVariar->setAccessibleName(QStringLiteral("Variar em"));
    m_edCorVariar->setRange(1, 10);
    m_edCorVariar->setValue(5);
    m_lbCorValor = new QLabel(QStringLiteral("0"), this);
    m_lbCorValor->setObjectName(QStringLiteral("lbCorValor"));
    m_lbCorSup = new QLabel(QStringLiteral("Extremo superior: 0"), this);
    m_lbCorSup->setObjectName(QStringLiteral("lbCorSup"));
    m_lbCorInferior = new QLabel(QStringLiteral("Extremo inferior: 0"), this);
    m_lbCorInferior->setObjectName(QStringLiteral("lbCorInferior"));
    controls->addWidget(caption(QStringLiteral("&Característica:"), m_cbCorAlterar), 0, 0);
    controls->addWidget(m_cbCorAlterar, 0, 1);
    controls->addWidget(caption(QStringLiteral("&Variar em:"), m_edCorVariar), 1, 0);
    controls->addWidget(m_edCorVariar, 1, 1);
    controls->addWidget(caption(QStringLiteral("Valor escolhido:"), m_lbCorValor), 2, 0);
    controls->addWidget(m_lbCorValor, 2, 1);
    controls->addWidget(m_lbCorSup, 3, 0, 1, 2);
    controls->addWidget(m_lbCorInferior, 4, 0, 1, 2);
    auto* saving = new QPushButton(QStringLiteral("Salvar"), this);
    saving->setObjectName(QStringLiteral("JvXPButton12"));
    auto* backButton = new QPushButton(QStringLiteral("Voltar"), this);
    backButton->setObjectName(QStringLiteral("JvXPButton14"));
    controls->addWidget(saving, 5, 0);
    controls->addWidget(backButton, 5, 1);
    controls->setRowStretch(6, 1);

    auto* grid = new QGridLayout;
    // Top row C + 3s, C + 2s, C + s; the centre; bottom row C - s, C - 2s, C - 3s.
    const std::array<std::pair<int, int>, ColourVariations::kCells> places{
        {{1, 1}, {0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}}};
    // places[i] is the grid row and column of cell i: cell 0 sits in the middle, and cells 1 to 6
    // fill the top and bottom rows from left to right.
    for (int i = 0; i < ColourVariations::kCells; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(ColourVariations::cellName(i));
        b->setIconSize(i == 0 ? kCentre : kCell);
        b->setAutoRaise(true);
        // The centre cell takes no focus and gets no click handler, because only a variation can
        // become the centre.
        b->setFocusPolicy(i == 0 ? Qt::NoFocus : Qt::StrongFocus);
        grid->addWidget(b, places[size_t(i)].first, places[size_t(i)].second, Qt::AlignCenter);
        if (i > 0)
            connect(b, &QToolButton::clicked, this, [this, i] { Xpress2Click(i); });
        m_cells[size_t(i)] = b;
    }
    showLabels();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(grid, 1);

    // activated fires only on a user's choice, not on setCurrentIndex, so setting the index from
    // code does not rebuild the grid.
    connect(m_cbCorAlterar, &QComboBox::activated, this, &VariationsPage::cbCorAlterarChange);
    // Only the step is stored: the seven values keep the old step until the next choice or click.
    connect(m_edCorVariar, &QSpinBox::valueChanged, this, [this](int v) { m_variations.setStep(v); });
    connect(saving, &QPushButton::clicked, this, &VariationsPage::JvXPButton12Click);
    connect(backButton, &QPushButton::clicked, this, &VariationsPage::backRequested);
}

void VariationsPage::tsCorVisualizarShow(const QString& file) {
    m_file = file;
    // The previous copy is dropped first, so an empty or unreadable file leaves the cells empty
    // instead of showing the last picture.
    m_reduced = QImage();
    // Read as the editor reads it (turned by the camera's orientation, damage refused), so that the
    // cells show the picture the editor shows and "Salvar" writes.
    if (!file.isEmpty()) {
        try {
            m_reduced = loadPictureReduced(file, QSize(kReducedSide, kReducedSide));
        } catch (const Error& e) {
            // After a read error m_file stays set, so Salvar can still try the file and report its
            // own error.
            m_dialogs.error(this, e.message());
        }
    }
    MontarVariacoes();
}

void VariationsPage::forgetFile() {
    m_file.clear();
    m_reduced = QImage();
    MontarVariacoes();
}

void VariationsPage::cbCorAlterarChange(int index) {
    m_variations.cbCorAlterarChange(index);
    MontarVariacoes();
}

void VariationsPage::Xpress2Click(int cell) {
    m_variations.Xpress2Click(cell);
    MontarVariacoes();
}

void VariationsPage::showLabels() {
    m_lbCorValor->setText(m_variations.lbCorValor());
    m_lbCorSup->setText(m_variations.lbCorSup());
    m_lbCorInferior->setText(m_variations.lbCorInferior());
    // Each cell's accessible name carries the characteristic and its value; for example, cell 1
    // with brightness, C 0 and s 5 reads "Variação: Brilho 15".
    const QString name = m_variations.characteristic() == ColourVariations::None
                             ? QString()
                             : ColourVariations::characteristics().at(m_variations.characteristic()) + u' ';
    for (int i = 0; i < ColourVariations::kCells; ++i)
        m_cells[size_t(i)]->setAccessibleName(
            (i == 0 ? QStringLiteral("Centro: ") : QStringLiteral("Variação: ")) + name +
            QString::number(m_variations.value(i)));
}

void VariationsPage::MontarVariacoes() {
    for (int i = 0; i < ColourVariations::kCells; ++i) {
        // Each cell is computed from the reduced copy, never from another cell, and values out of
        // range are held by apply: with brightness at C 90 and s 5, cell 1 asks for 105 and shows
        // 100.
        m_pictures[size_t(i)] =
            m_reduced.isNull()
                ? QImage()
                : ColourVariations::apply(m_reduced, m_variations.characteristic(), m_variations.value(i));
        QToolButton* b = m_cells[size_t(i)];
        b->setIcon(m_pictures[size_t(i)].isNull() ? QIcon()
                                                  : QIcon(QPixmap::fromImage(m_pictures[size_t(i)])));
    }
    showLabels();
}

bool VariationsPage::JvXPButton12Click() {
    // Without a file, or while a save is in work, the click does nothing and reports no write.
    if (m_file.isEmpty() || m_writing)
        return false;
    if (!m_dialogs.ask(nullptr, QStringLiteral("Pergunta"),
                       QStringLiteral("Essa operação irá alterar as cores da imagem.\rDeseja continuar?")))
        return false;
    // Reading, correcting and writing the full-size picture take a while: they run on a worker while
    // the window keeps painting, with the busy cursor; what the user types or clicks meanwhile waits.
    m_writing = true;
    // The worker gets copies of the file name, characteristic, centre value and JPEG settings
    // taken now, so changes made on the page during the write do not reach it.
    const QString file = m_file;
    QFuture<QString> work = QtConcurrent::run([file, characteristic = m_variations.characteristic(),
                                               value = m_variations.chosenValue(), jpeg = m_jpeg] {
        try {
            const QImage full = loadPicture(file);
            // The file keeps its metadata (the exam it belongs to).
            savePicture(ColourVariations::apply(full, characteristic, value), file, SaveByExtension, jpeg,
                        full.text(QString::fromLatin1(kXmpTextKey)).toUtf8());
        } catch (const Error& e) {
            // Errors come back as the future's string instead of crossing the thread; an empty
            // string means the file was written.
            return e.message();
        }
        return QString();
    });
    {
        // The cursor, watcher and loop live only for the wait, and the cursor is restored when
        // this block ends, before any error dialog.
        BusyCursor busy;
        QFutureWatcher<QString> watcher;
        QEventLoop loop;
        connect(&watcher, &QFutureWatcher<QString>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(work);
        // If the work has already finished by now, the loop is skipped.
        if (!work.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QString failure = work.result();
    // The flag is cleared before the error dialog, so Salvar can run again after a failure.
    m_writing = false;
    if (!failure.isEmpty()) {
        m_dialogs.error(this, failure);
        return false;
    }
    return true;
}

} // namespace sorvan::editing
