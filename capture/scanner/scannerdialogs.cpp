/*
 * Dialogs around one SANE scan. ScannerChoiceDialog lists the scanners found and answers the
 * chosen row. ScannerOptionsDialog builds its form from the mode, source, resolution and area
 * options the scanner has, and apply() writes the choices back; its preview scans through the
 * injected function. ScanProgressDialog runs scanFirstPage on a QThread behind a modal window.
 * Cancel is requested from a detached thread, and the window waits for the scan's end only up to a
 * time limit.
 */
#include "capture/scanner/scannerdialogs.h"

#include "platform/dialogs/dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <sane/saneopts.h>
#include <thread>

namespace sorvan::capture {

namespace {

// Owned by the dialog it is parented to. Cancel calls that dialog's reject(), so an override runs
// too.
QDialogButtonBox* buttons(QDialog* dialog, const QString& okText) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->button(QDialogButtonBox::Ok)->setText(okText);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOk"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btCancelar"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// The common values of scan mode and source, as the person reads them; the scanner's own value goes
// back to it. A value not listed here is shown as the scanner gives it.
QString valueText(const QString& value) {
    static const QHash<QString, QString> texts{
        {QStringLiteral(SANE_VALUE_SCAN_MODE_COLOR), QStringLiteral("Colorido")},
        {QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY), QStringLiteral("Tons de cinza")},
        {QStringLiteral(SANE_VALUE_SCAN_MODE_LINEART), QStringLiteral("Preto e branco")},
        {QStringLiteral(SANE_VALUE_SCAN_MODE_HALFTONE), QStringLiteral("Meio-tom")},
        {QStringLiteral("Flatbed"), QStringLiteral("Mesa")},
        {QStringLiteral("Automatic Document Feeder"), QStringLiteral("Alimentador de documentos")},
        {QStringLiteral("ADF"), QStringLiteral("Alimentador de documentos")},
        {QStringLiteral("ADF Front"), QStringLiteral("Alimentador de documentos (frente)")},
        {QStringLiteral("ADF Back"), QStringLiteral("Alimentador de documentos (verso)")},
        {QStringLiteral("ADF Duplex"), QStringLiteral("Alimentador de documentos (frente e verso)")},
        {QStringLiteral("Transparency Adapter"), QStringLiteral("Adaptador de transparências")},
        {QStringLiteral("Transparency Unit"), QStringLiteral("Adaptador de transparências")},
    };
    // An unlisted value, such as "Film", is its own default and is shown as the scanner gives it.
    return texts.value(value, value);
}

QString resolutionText(double dpi) {
    // 300.0 gives "300 dpi": arg(double) prints no zero fraction.
    return QStringLiteral("%1 dpi").arg(dpi);
}

} // namespace

ScannerChoiceDialog::ScannerChoiceDialog(const std::vector<scanner::ScannerInfo>& scanners, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fmEscolhaScanner"));
    setWindowTitle(QStringLiteral("Selecionar scanner"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Scanners encontrados:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbScanners"));
    label->setBuddy(m_list);
    m_list->setAccessibleName(QStringLiteral("Scanners encontrados")); // a list is not named by its buddy
    for (const auto& s : scanners)
        m_list->addItem(s.description());
    // Rows follow the order of `scanners`, so chosen() indexes that vector. With no scanners
    // nothing is current, and chosen() answers -1.
    m_list->setCurrentRow(0);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons(this, QStringLiteral("Selecionar")));
    // Double-click or Enter on an item makes it current and accepts.
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
}

int ScannerChoiceDialog::chosen() const {
    return m_list->currentRow();
}

ScannerOptionsDialog::ScannerOptionsDialog(scanner::Scanner& s, Dialogs& dialogs,
                                           std::function<QImage()> scan, QWidget* parent)
    : QDialog(parent), m_scanner(s), m_dialogs(dialogs), m_scan(std::move(scan)) {
    setObjectName(QStringLiteral("fmOpcoesScanner"));
    setWindowTitle(QStringLiteral("Opções de digitalização"));
    auto* layout = new QHBoxLayout(this);
    auto* leftColumn = new QVBoxLayout;
    auto* form = new QFormLayout;
    leftColumn->addLayout(form);
    layout->addLayout(leftColumn);

    // Answers nullptr when the option is missing or has no text choices, and apply() then leaves
    // it alone. Item data holds the scanner's raw value for setOption.
    auto list = [&](const char* name, const char* object, const QString& label) -> QComboBox* {
        const scanner::ScannerOption o = m_scanner.option(QLatin1String(name));
        if (o.name.isEmpty() || o.textChoices.isEmpty())
            return nullptr;
        auto* combo = new QComboBox(this);
        combo->setObjectName(QLatin1String(object));
        for (const QString& value : o.textChoices)
            combo->addItem(valueText(value), value);
        // With a current value outside the choices, this is -1 and no item is selected.
        combo->setCurrentIndex(combo->findData(o.value.toString()));
        form->addRow(label, combo); // the form's label is the combo's buddy
        return combo;
    };
    m_mode = list(SANE_NAME_SCAN_MODE, "cbModo", QStringLiteral("&Modo:"));
    m_source = list(SANE_NAME_SCAN_SOURCE, "cbOrigem", QStringLiteral("&Origem:"));

    if (const scanner::ScannerOption r = m_scanner.option(QStringLiteral(SANE_NAME_SCAN_RESOLUTION));
        !r.name.isEmpty()) {
        QList<double> values = r.numberChoices;
        // With only a range, the standard steps inside it plus the current value are offered, in
        // order. For example, 100 to 1200 with 400 set gives 100, 150, 200, 300, 400, 600, 1200.
        // With no list and no range the combo stays empty.
        if (values.isEmpty() && r.hasRange) {
            for (double v : {50.0, 75.0, 100.0, 150.0, 200.0, 300.0, 600.0, 1200.0})
                if (v >= r.minimum && v <= r.maximum)
                    values.append(v);
            if (!values.contains(r.value.toDouble()))
                values.append(r.value.toDouble());
            std::sort(values.begin(), values.end());
        }
        m_resolution = new QComboBox(this);
        m_resolution->setObjectName(QStringLiteral("cbResolucao"));
        for (double v : values)
            m_resolution->addItem(resolutionText(v), v);
        // -1 when the value is missing from the scanner's own list; apply() then leaves resolution
        // unchanged.
        m_resolution->setCurrentIndex(m_resolution->findData(r.value.toDouble()));
        form->addRow(QStringLiteral("&Resolução:"), m_resolution);
    }

    const char* areaOptionNames[] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                                     SANE_NAME_SCAN_BR_Y};
    const char* areaObjectNames[] = {"edEsquerda", "edTopo", "edDireita", "edBase"};
    const QString areaCaptions[] = {QStringLiteral("&Esquerda:"), QStringLiteral("&Topo:"),
                                    QStringLiteral("&Direita:"), QStringLiteral("&Base:")};
    for (int i = 0; i < 4; ++i) {
        const scanner::ScannerOption o = m_scanner.option(QLatin1String(areaOptionNames[i]));
        // A missing, non-numeric or unbounded coordinate gets no field, and its nullptr slot makes
        // apply() skip it.
        if (o.name.isEmpty() || o.kind != scanner::ScannerOption::Kind::Number || !o.hasRange)
            continue;
        auto* field = new QDoubleSpinBox(this);
        field->setObjectName(QLatin1String(areaObjectNames[i]));
        field->setDecimals(1);
        // Range before value, since the spin box starts at 0 to 99.99 and would clamp a value such
        // as 297.0.
        field->setRange(o.minimum, o.maximum);
        field->setSuffix(o.millimetre ? QStringLiteral(" mm") : QString());
        field->setValue(o.value.toDouble());
        form->addRow(areaCaptions[i], field);
        m_area[size_t(i)] = field;
    }

    // A preview is a quick scan of the whole area: through the scanner's own preview mode when it
    // has one, else at the lowest resolution offered.
    {
        m_previewButton = new QPushButton(QStringLiteral("&Pré-visualizar"), this);
        m_previewButton->setObjectName(QStringLiteral("btPreVisualizar"));
        leftColumn->addWidget(m_previewButton);
        // The preview shows a picture, never a text: its visible caption names it, for the eye and
        // for a screen reader alike.
        auto* previewColumn = new QVBoxLayout;
        // The caption has no mnemonic, so the buddy only ties the caption to the picture. The
        // picture's accessible name is copied from the caption's text.
        auto* caption = new QLabel(QStringLiteral("Pré-visualização"), this);
        caption->setObjectName(QStringLiteral("lbPreVisualizacao"));
        m_previewLabel = new QLabel(this);
        m_previewLabel->setObjectName(QStringLiteral("imPreVisualizacao"));
        m_previewLabel->setAccessibleName(caption->text());
        m_previewLabel->setMinimumSize(210, 297);
        m_previewLabel->setAlignment(Qt::AlignCenter);
        m_previewLabel->setFrameShape(QFrame::StyledPanel);
        caption->setBuddy(m_previewLabel);
        previewColumn->addWidget(caption);
        // Stretch factor 1 gives the picture the extra height of the column.
        previewColumn->addWidget(m_previewLabel, 1);
        layout->addLayout(previewColumn);
        connect(m_previewButton, &QPushButton::clicked, this, &ScannerOptionsDialog::previewClick);
    }
    leftColumn->addStretch();
    // Accepting the dialog does not call apply(): the values reach the scanner only through it.
    leftColumn->addWidget(buttons(this, QStringLiteral("&Digitalizar")));
}

// The first setOption that throws scanner::ScannerError stops the rest. A control that was never
// built leaves its option as the scanner has it.
void ScannerOptionsDialog::apply() {
    // Source and mode first: they may change what the other options allow.
    if (m_source)
        m_scanner.setOption(QStringLiteral(SANE_NAME_SCAN_SOURCE), m_source->currentData());
    if (m_mode)
        m_scanner.setOption(QStringLiteral(SANE_NAME_SCAN_MODE), m_mode->currentData());
    // Nothing selected, as with an empty list, leaves the resolution alone.
    if (m_resolution && m_resolution->currentIndex() >= 0)
        m_scanner.setOption(QStringLiteral(SANE_NAME_SCAN_RESOLUTION), m_resolution->currentData());
    const char* areaOptionNames[] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                                     SANE_NAME_SCAN_BR_Y};
    for (int i = 0; i < 4; ++i)
        if (m_area[size_t(i)])
            m_scanner.setOption(QLatin1String(areaOptionNames[i]), m_area[size_t(i)]->value());
}

// One try covers every setOption and the scan, so any ScannerError gives a single message and
// keeps the old preview.
void ScannerOptionsDialog::previewClick() {
    QImage picture;
    try {
        apply();
        // An option named SANE_NAME_PREVIEW marks the scanner's own preview mode. Without it, the
        // first resolution in the list stands in; that is the lowest when the list came from a
        // range.
        const bool hasPreviewMode = !m_scanner.option(QStringLiteral(SANE_NAME_PREVIEW)).name.isEmpty();
        if (hasPreviewMode)
            m_scanner.setOption(QStringLiteral(SANE_NAME_PREVIEW), true);
        else if (m_resolution && m_resolution->count() > 0)
            m_scanner.setOption(QStringLiteral(SANE_NAME_SCAN_RESOLUTION), m_resolution->itemData(0));
        // An empty picture, answered on cancel or failure, leaves the label's old pixmap.
        picture = m_scan();
        if (hasPreviewMode)
            m_scanner.setOption(QStringLiteral(SANE_NAME_PREVIEW), false);
        // Puts the chosen resolution back after a preview taken at the first one.
        apply(); // the chosen values again
    } catch (const scanner::ScannerError& e) {
        m_dialogs.error(this, QStringLiteral("Não foi possível pré-visualizar.\rMensagem: ") + e.message());
        return;
    }
    // Scaled to the label's present size, keeping proportions.
    if (!picture.isNull())
        m_previewLabel->setPixmap(QPixmap::fromImage(picture).scaled(
            m_previewLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

ScanProgressDialog::ScanProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("fmDigitalizando"));
    setWindowTitle(QStringLiteral("Digitalizando"));
    // Application modal: no other window takes input during the scan.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Digitalizando a página..."), this);
    layout->addWidget(text);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("pbDigitalizacao"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setAccessibleName(text->text());
    layout->addWidget(m_progressBar);
    m_cancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelButton->setObjectName(QStringLiteral("btCancelarDigitalizacao"));
    setMinimumWidth(360);
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);
    // The override runs on a click, so the window stays open until the scan ends or times out.
    connect(m_cancelButton, &QPushButton::clicked, this, &ScanProgressDialog::reject);
}

// Nothing happens after the scan has ended, when no scan runs, or on a second request.
void ScanProgressDialog::reject() {
    // The window stays until the scanning thread has stopped, or for the time it is given to stop.
    if (m_scanner && !m_finished && m_cancelButton->isEnabled()) {
        // Disabling makes later clicks and Escape do nothing. The detached thread holds its own
        // copy of the scanner pointer, so the scanner lives until cancel() returns even after
        // scan() resets m_scanner.
        m_cancelButton->setEnabled(false);
        // Asked from a thread of its own: a backend may wait for its reader inside sane_cancel, and
        // one whose reader never ends must not hold this window (the wait below is bounded).
        std::thread([scanner = m_scanner] { scanner->cancel(); }).detach();
        // The limit counts from the click, because cancel() does not hold this thread. If the scan
        // has not ended by then, done(Rejected) closes the window past this override; with the
        // default, that is after 15000 ms. This window is the timer's context, so the timer dies
        // with it.
        QTimer::singleShot(m_stopLimit, this, [this] {
            if (!m_finished) {
                m_notStopped = true;
                QDialog::done(QDialog::Rejected);
            }
        });
    }
}

scanner::Scanner::Result ScanProgressDialog::scan(const std::shared_ptr<scanner::Scanner>& s,
                                                  const std::shared_ptr<scanner::PageSink>& page) {
    // Reset for each call, so one window can run scans in turn.
    m_scanner = s;
    m_finished = false;
    m_notStopped = false;
    m_cancelButton->setEnabled(true);
    m_progressBar->setValue(0);
    // What the thread shares with this window; it lives as long as either of them needs it.
    struct Job {
        std::shared_ptr<scanner::Scanner> scanner;
        std::shared_ptr<scanner::PageSink> page;
        // Left as Cancelled when scanFirstPage throws.
        scanner::Scanner::Result result = scanner::Scanner::Result::Cancelled;
        std::exception_ptr error;
    };
    auto job = std::make_shared<Job>(Job{s, page, {}, {}});
    // A QPointer, so a progress update queued after the bar is destroyed does nothing.
    QPointer<QProgressBar> progressBar = m_progressBar;
    QThread* thread = QThread::create([job, progressBar] {
        try {
            // Called on the scanning thread. Each percent is queued to the bar's own thread before
            // the widget is touched.
            job->result = job->scanner->scanFirstPage(*job->page, [progressBar](int percent) {
                QMetaObject::invokeMethod(
                    progressBar,
                    [progressBar, percent] {
                        if (progressBar)
                            progressBar->setValue(percent);
                    },
                    Qt::QueuedConnection);
            });
        } catch (...) {
            // The exception is kept and rethrown on the caller's thread once the thread has been
            // waited for.
            job->error = std::current_exception();
        }
    });
    // Runs queued on this window's thread. It marks the scan ended, so a pending timeout does
    // nothing, and accepts to end exec().
    connect(thread, &QThread::finished, this, [this] {
        m_finished = true;
        QDialog::accept();
    });
    thread->start();
    // A local event loop keeps the window painting until the thread ends or the limit passes.
    exec();
    m_scanner.reset();
    // Timed out: the thread is disconnected so a late end cannot touch this window, and
    // deleteLater frees it when it finishes. If it already finished, that signal may have gone
    // before the new connection, so it is waited for and deleted here.
    if (m_notStopped) {
        // The thread keeps the scanner and the page until it comes back, then goes.
        disconnect(thread, nullptr, this, nullptr);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        if (thread->isFinished()) {
            thread->wait(); // it is on its way out
            delete thread;
        }
        // The caller gets this error; nothing the thread delivers later is read.
        throw scanner::ScannerError(noStopText());
    }
    // wait() returns only after the thread has fully stopped, and only then is its object deleted.
    thread->wait();
    delete thread;
    if (job->error)
        std::rethrow_exception(job->error);
    return job->result;
}

} // namespace sorvan::capture
