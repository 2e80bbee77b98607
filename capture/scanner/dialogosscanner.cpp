/*
 * Dialogs around one SANE scan. EscolhaScanner lists the scanners found and reports the chosen
 * row. OpcoesScanner builds its form from whichever mode, source, resolution and area options the
 * scanner reports, and writes the choices back with aplicar(); its preview scans through the
 * function it was given. ProgressoDigitalizacao runs scanFirstPage on a QThread behind a modal
 * window. It shares a heap job with that thread, so a scan that ignores a cancel past the time
 * limit can go on without the window.
 */
#include "capture/scanner/dialogosscanner.h"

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

namespace sorvan::capture {

namespace {

// The box is parented to the dialog, which owns it. Cancel calls the dialog's reject(), so a
// subclass override of reject() runs too.
QDialogButtonBox* botoes(QDialog* dialogo, const QString& textoOk) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialogo);
    box->button(QDialogButtonBox::Ok)->setText(textoOk);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOk"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btCancelar"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialogo, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialogo, &QDialog::reject);
    return box;
}

// The common values of scan mode and source, as the person reads them; the scanner's own value goes
// back to it. A value not listed here is shown as the scanner gives it.
QString textoValor(const QString& value) {
    static const QHash<QString, QString> textos{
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
    // The key is also the default, so a value missing from the table, say "Film", is shown
    // unchanged.
    return textos.value(value, value);
}

QString textoResolucao(double dpi) {
    // QString::arg(double) drops a zero fraction: 300.0 gives "300 dpi".
    return QStringLiteral("%1 dpi").arg(dpi);
}

} // namespace

EscolhaScanner::EscolhaScanner(const std::vector<scanner::ScannerInfo>& scanners, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fmEscolhaScanner"));
    setWindowTitle(QStringLiteral("Selecionar scanner"));
    auto* layout = new QVBoxLayout(this);
    auto* rotulo = new QLabel(QStringLiteral("&Scanners encontrados:"), this);
    m_lista = new QListWidget(this);
    m_lista->setObjectName(QStringLiteral("lbScanners"));
    rotulo->setBuddy(m_lista);
    m_lista->setAccessibleName(QStringLiteral("Scanners encontrados")); // a list is not named by its buddy
    for (const auto& s : scanners)
        m_lista->addItem(s.description());
    // Preselects the first scanner so OK picks it at once. With no scanners there is no row 0, and
    // escolhido() answers -1.
    m_lista->setCurrentRow(0);
    layout->addWidget(rotulo);
    layout->addWidget(m_lista);
    layout->addWidget(botoes(this, QStringLiteral("Selecionar")));
    connect(m_lista, &QListWidget::itemActivated, this, &QDialog::accept);
}

int EscolhaScanner::escolhido() const {
    return m_lista->currentRow();
}

OpcoesScanner::OpcoesScanner(scanner::Scanner& s, Dialogs& dialogs, std::function<QImage()> digitalizar,
                             QWidget* parent)
    : QDialog(parent), m_scanner(s), m_dialogs(dialogs), m_digitalizar(std::move(digitalizar)) {
    setObjectName(QStringLiteral("fmOpcoesScanner"));
    setWindowTitle(QStringLiteral("Opções de digitalização"));
    auto* layout = new QHBoxLayout(this);
    auto* esquerda = new QVBoxLayout;
    auto* form = new QFormLayout;
    esquerda->addLayout(form);
    layout->addLayout(esquerda);

    // Builds a combo only for an option that has text choices; otherwise answers nullptr, and
    // aplicar() then leaves that option alone. Each item shows the readable text and keeps the
    // scanner's raw value as data.
    auto lista = [&](const char* nome, const char* objeto, const QString& rotulo) -> QComboBox* {
        const scanner::ScannerOption o = m_scanner.option(QLatin1String(nome));
        if (o.name.isEmpty() || o.textChoices.isEmpty())
            return nullptr;
        auto* combo = new QComboBox(this);
        combo->setObjectName(QLatin1String(objeto));
        for (const QString& value : o.textChoices)
            combo->addItem(textoValor(value), value);
        // findData answers -1 when the current value is not among the choices, which leaves
        // nothing selected.
        combo->setCurrentIndex(combo->findData(o.value.toString()));
        form->addRow(rotulo, combo); // the form's label is the combo's buddy
        return combo;
    };
    m_modo = lista(SANE_NAME_SCAN_MODE, "cbModo", QStringLiteral("&Modo:"));
    m_origem = lista(SANE_NAME_SCAN_SOURCE, "cbOrigem", QStringLiteral("&Origem:"));

    if (const scanner::ScannerOption r = m_scanner.option(QStringLiteral(SANE_NAME_SCAN_RESOLUTION));
        !r.name.isEmpty()) {
        // The scanner's own list is used as given. With only a range, the standard steps inside it
        // are offered, plus the current value, sorted: a range of 75 to 600 with 250 set gives 75,
        // 100, 150, 200, 250, 300, 600. With neither, the combo stays empty.
        QList<double> valores = r.numberChoices;
        if (valores.isEmpty() && r.hasRange) {
            for (double v : {50.0, 75.0, 100.0, 150.0, 200.0, 300.0, 600.0, 1200.0})
                if (v >= r.minimum && v <= r.maximum)
                    valores.append(v);
            if (!valores.contains(r.value.toDouble()))
                valores.append(r.value.toDouble());
            std::sort(valores.begin(), valores.end());
        }
        m_resolucao = new QComboBox(this);
        m_resolucao->setObjectName(QStringLiteral("cbResolucao"));
        for (double v : valores)
            m_resolucao->addItem(textoResolucao(v), v);
        // This is -1 when the value is not in the scanner's own list; aplicar() then skips
        // resolution.
        m_resolucao->setCurrentIndex(m_resolucao->findData(r.value.toDouble()));
        form->addRow(QStringLiteral("&Resolução:"), m_resolucao);
    }

    const char* nomesArea[] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                               SANE_NAME_SCAN_BR_Y};
    const char* objetosArea[] = {"edEsquerda", "edTopo", "edDireita", "edBase"};
    const QString rotulosArea[] = {QStringLiteral("&Esquerda:"), QStringLiteral("&Topo:"),
                                   QStringLiteral("&Direita:"), QStringLiteral("&Base:")};
    for (int i = 0; i < 4; ++i) {
        const scanner::ScannerOption o = m_scanner.option(QLatin1String(nomesArea[i]));
        // Only a numeric option with a range gets a field. Otherwise its m_area slot stays nullptr
        // and aplicar() skips it.
        if (o.name.isEmpty() || o.kind != scanner::ScannerOption::Kind::Number || !o.hasRange)
            continue;
        auto* campo = new QDoubleSpinBox(this);
        campo->setObjectName(QLatin1String(objetosArea[i]));
        campo->setDecimals(1);
        // The range must be set before the value: QDoubleSpinBox starts at 0 to 99.99, so a value
        // of 215.9 set first would be clamped to 99.99.
        campo->setRange(o.minimum, o.maximum);
        campo->setSuffix(o.millimetre ? QStringLiteral(" mm") : QString());
        campo->setValue(o.value.toDouble());
        form->addRow(rotulosArea[i], campo);
        m_area[size_t(i)] = campo;
    }

    // A preview is a quick scan of the whole area: through the scanner's own preview mode when it
    // has one, else at the lowest resolution offered.
    {
        m_preVisualizar = new QPushButton(QStringLiteral("&Pré-visualizar"), this);
        m_preVisualizar->setObjectName(QStringLiteral("btPreVisualizar"));
        esquerda->addWidget(m_preVisualizar);
        m_preVisualizacao = new QLabel(this);
        m_preVisualizacao->setObjectName(QStringLiteral("imPreVisualizacao"));
        m_preVisualizacao->setAccessibleName(QStringLiteral("Pré-visualização"));
        m_preVisualizacao->setMinimumSize(210, 297);
        m_preVisualizacao->setAlignment(Qt::AlignCenter);
        m_preVisualizacao->setFrameShape(QFrame::StyledPanel);
        layout->addWidget(m_preVisualizacao);
        connect(m_preVisualizar, &QPushButton::clicked, this, &OpcoesScanner::preVisualizarClick);
    }
    esquerda->addStretch();
    esquerda->addWidget(botoes(this, QStringLiteral("&Digitalizar")));
}

// Each setOption can throw scanner::ScannerError, and then the options after it are not set.
void OpcoesScanner::aplicar() {
    // Source and mode first: they may change what the other options allow.
    if (m_origem)
        m_scanner.setOption(QStringLiteral(SANE_NAME_SCAN_SOURCE), m_origem->currentData());
    if (m_modo)
        m_scanner.setOption(QStringLiteral(SANE_NAME_SCAN_MODE), m_modo->currentData());
    if (m_resolucao && m_resolucao->currentIndex() >= 0)
        m_scanner.setOption(QStringLiteral(SANE_NAME_SCAN_RESOLUTION), m_resolucao->currentData());
    const char* nomesArea[] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                               SANE_NAME_SCAN_BR_Y};
    for (int i = 0; i < 4; ++i)
        if (m_area[size_t(i)])
            m_scanner.setOption(QLatin1String(nomesArea[i]), m_area[size_t(i)]->value());
}

void OpcoesScanner::preVisualizarClick() {
    QImage imagem;
    try {
        aplicar();
        // If the scanner has no preview option, the first resolution in the list is used instead;
        // that is the lowest when the list was built from a range.
        const bool modoProprio = !m_scanner.option(QStringLiteral(SANE_NAME_PREVIEW)).name.isEmpty();
        if (modoProprio)
            m_scanner.setOption(QStringLiteral(SANE_NAME_PREVIEW), true);
        else if (m_resolucao && m_resolucao->count() > 0)
            m_scanner.setOption(QStringLiteral(SANE_NAME_SCAN_RESOLUTION), m_resolucao->itemData(0));
        // The scan function answers an empty picture on cancel or failure, so the old preview
        // stays.
        imagem = m_digitalizar();
        if (modoProprio)
            m_scanner.setOption(QStringLiteral(SANE_NAME_PREVIEW), false);
        // Restores the person's resolution, so the real scan after OK does not keep the preview's
        // lower one.
        aplicar(); // the chosen values again
    } catch (const scanner::ScannerError& e) {
        m_dialogs.error(this, QStringLiteral("Não foi possível pré-visualizar.\rMensagem: ") + e.message());
        return;
    }
    if (!imagem.isNull())
        m_preVisualizacao->setPixmap(QPixmap::fromImage(imagem).scaled(
            m_preVisualizacao->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// With CustomizeWindowHint and only WindowTitleHint, the title bar has no close button. Escape
// still lands in reject() below.
ProgressoDigitalizacao::ProgressoDigitalizacao(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("fmDigitalizando"));
    setWindowTitle(QStringLiteral("Digitalizando"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* texto = new QLabel(QStringLiteral("Digitalizando a página..."), this);
    layout->addWidget(texto);
    m_barra = new QProgressBar(this);
    m_barra->setObjectName(QStringLiteral("pbDigitalizacao"));
    m_barra->setRange(0, 100);
    m_barra->setAccessibleName(texto->text());
    layout->addWidget(m_barra);
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btCancelarDigitalizacao"));
    setMinimumWidth(360);
    layout->addWidget(m_cancelar, 0, Qt::AlignRight);
    // Connected to the overridden reject(), so a click asks the scanner to stop; it does not close
    // the window.
    connect(m_cancelar, &QPushButton::clicked, this, &ProgressoDigitalizacao::reject);
}

// Acts once per running scan: the disabled button turns a second click or Escape into nothing.
void ProgressoDigitalizacao::reject() {
    // The window stays until the scanning thread has stopped, or for the time it is given to stop.
    if (m_scanner && !m_terminado && m_cancelar->isEnabled()) {
        m_cancelar->setEnabled(false);
        // cancel() runs on this thread, so the time limit below starts only after it returns.
        m_scanner->cancel();
        // If the thread has not ended when the limit passes, QDialog::done closes the window
        // directly, bypassing this override. With the default, that is 15000 ms after cancel()
        // returned. Because this window is the timer's context, the timer is dropped if the window
        // is destroyed first.
        QTimer::singleShot(m_limiteParada, this, [this] {
            if (!m_terminado) {
                m_semParada = true;
                QDialog::done(QDialog::Rejected);
            }
        });
    }
}

scanner::Scanner::Result ProgressoDigitalizacao::digitalizar(const std::shared_ptr<scanner::Scanner>& s,
                                                             const std::shared_ptr<scanner::PageSink>& page) {
    m_scanner = s;
    m_terminado = false;
    m_semParada = false;
    m_cancelar->setEnabled(true);
    m_barra->setValue(0);
    // What the thread shares with this window; it lives as long as either of them needs it.
    struct Trabalho {
        std::shared_ptr<scanner::Scanner> scanner;
        std::shared_ptr<scanner::PageSink> page;
        scanner::Scanner::Result resultado = scanner::Scanner::Result::Cancelled;
        std::exception_ptr erro;
    };
    auto trabalho = std::make_shared<Trabalho>(Trabalho{s, page, {}, {}});
    // QPointer makes a progress update that arrives after the bar is gone do nothing.
    QPointer<QProgressBar> barra = m_barra;
    QThread* thread = QThread::create([trabalho, barra] {
        try {
            // The callback runs on the scanning thread. Each percent is posted to the bar's
            // thread, which is the only thread that touches the widget.
            trabalho->resultado = trabalho->scanner->scanFirstPage(*trabalho->page, [barra](int percent) {
                QMetaObject::invokeMethod(
                    barra,
                    [barra, percent] {
                        if (barra)
                            barra->setValue(percent);
                    },
                    Qt::QueuedConnection);
            });
        } catch (...) {
            // The exception is kept here and rethrown on the caller's thread after the wait.
            trabalho->erro = std::current_exception();
        }
    });
    // Queued to this window's thread, because the signal comes from the ending thread. It marks
    // the scan done, so a pending timeout does nothing, and then closes the window.
    connect(thread, &QThread::finished, this, [this] {
        m_terminado = true;
        QDialog::accept();
    });
    thread->start();
    // Blocks in a local event loop, which keeps painting, until the thread ends or the time limit
    // passes.
    exec();
    m_scanner.reset();
    // Time limit passed: the thread is cut loose so a late finish cannot close this window, and
    // deleteLater frees the QThread when it ends. If it has already ended, finished may have fired
    // before the new connection, so it is waited for and deleted here instead.
    if (m_semParada) {
        // The thread keeps the scanner and the page until it comes back, then goes.
        disconnect(thread, nullptr, this, nullptr);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        if (thread->isFinished()) {
            thread->wait(); // it is on its way out
            delete thread;
        }
        throw scanner::ScannerError(textoSemParada());
    }
    // wait() returns only after the thread has fully stopped, and only then is its object deleted.
    thread->wait();
    delete thread;
    if (trabalho->erro)
        std::rethrow_exception(trabalho->erro);
    return trabalho->resultado;
}

} // namespace sorvan::capture
