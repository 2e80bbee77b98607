/*
 * Builds the colour variation page, with controls on the left and seven tool buttons in a 3x3 grid
 * on the right, and passes each user action to m_logica, which holds the characteristic and the
 * values. After each change MontarVariacoes derives all seven cell images from the reduced copy
 * and refreshes the labels and accessible names. tsCorVisualizarShow fills that copy, and until it
 * runs every cell is empty. "Salvar" reads the full-size file on a worker thread, applies the
 * chosen value and writes the file back, holding user input until it is done.
 */
#include "editing/variationspage.h"

#include "editing/busycursor.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/imaging/imageio.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace sorvan::editing {

namespace {
// Icon sizes of the six variation cells and of the larger centre cell.
const QSize kCelula(200, 150);
const QSize kCentro(300, 225);
} // namespace

VariationsPage::VariationsPage(Dialogs& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("PaginaVariacoesCor"));
    setAccessibleName(QStringLiteral("Corrigir visualizando"));

    auto* controles = new QGridLayout;
    auto legenda = [this](const QString& texto, QWidget* campo) {
        auto* l = new QLabel(texto, this);
        l->setBuddy(campo);
        return l;
    };
    m_cbCorAlterar = new QComboBox(this);
    m_cbCorAlterar->setObjectName(QStringLiteral("cbCorAlterar"));
    m_cbCorAlterar->setAccessibleName(QStringLiteral("Característica"));
    m_cbCorAlterar->addItems(ColourVariations::caracteristicas());
    // Starts with no item shown; activated fires only on a user's choice, so m_logica is not told
    // until then.
    m_cbCorAlterar->setCurrentIndex(-1);
    m_edCorVariar = new QSpinBox(this);
    m_edCorVariar->setObjectName(QStringLiteral("edCorVariar"));
    m_edCorVariar->setAccessibleName(QStringLiteral("Variar em"));
    m_edCorVariar->setRange(1, 10);
    // This value is not passed to m_logica, because valueChanged is connected only later; m_logica
    // keeps its own initial step until the user changes the box.
    m_edCorVariar->setValue(5);
    m_lbCorValor = new QLabel(QStringLiteral("0"), this);
    m_lbCorValor->setObjectName(QStringLiteral("lbCorValor"));
    m_lbCorSup = new QLabel(QStringLiteral("Extremo superior: 0"), this);
    m_lbCorSup->setObjectName(QStringLiteral("lbCorSup"));
    m_lbCorInferior = new QLabel(QStringLiteral("Extremo inferior: 0"), this);
    m_lbCorInferior->setObjectName(QStringLiteral("lbCorInferior"));
    controles->addWidget(legenda(QStringLiteral("&Característica:"), m_cbCorAlterar), 0, 0);
    controles->addWidget(m_cbCorAlterar, 0, 1);
    controles->addWidget(legenda(QStringLiteral("&Variar em:"), m_edCorVariar), 1, 0);
    controles->addWidget(m_edCorVariar, 1, 1);
    controles->addWidget(legenda(QStringLiteral("Valor escolhido:"), m_lbCorValor), 2, 0);
    controles->addWidget(m_lbCorValor, 2, 1);
    controles->addWidget(m_lbCorSup, 3, 0, 1, 2);
    controles->addWidget(m_lbCorInferior, 4, 0, 1, 2);
    auto* salvar = new QPushButton(QStringLiteral("Salvar"), this);
    salvar->setObjectName(QStringLiteral("JvXPButton12"));
    auto* voltarBotao = new QPushButton(QStringLiteral("Voltar"), this);
    voltarBotao->setObjectName(QStringLiteral("JvXPButton14"));
    controles->addWidget(salvar, 5, 0);
    controles->addWidget(voltarBotao, 5, 1);
    controles->setRowStretch(6, 1);

    auto* grade = new QGridLayout;
    // Top row C + 3s, C + 2s, C + s; the centre; bottom row C - s, C - 2s, C - 3s.
    const std::array<std::pair<int, int>, ColourVariations::kCelulas> lugares{
        {{1, 1}, {0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}}};
    for (int i = 0; i < ColourVariations::kCelulas; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(ColourVariations::nomeCelula(i));
        b->setIconSize(i == 0 ? kCentro : kCelula);
        b->setAutoRaise(true);
        b->setFocusPolicy(i == 0 ? Qt::NoFocus : Qt::StrongFocus);
        grade->addWidget(b, lugares[size_t(i)].first, lugares[size_t(i)].second, Qt::AlignCenter);
        // Only the variations react to clicks; the centre shows the current value and takes no
        // focus.
        if (i > 0)
            connect(b, &QToolButton::clicked, this, [this, i] { Xpress2Click(i); });
        m_celulas[size_t(i)] = b;
    }
    // Fills the labels and accessible names before any picture is loaded.
    mostrarRotulos();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(controles);
    layout->addLayout(grade, 1);

    connect(m_cbCorAlterar, &QComboBox::activated, this, &VariationsPage::cbCorAlterarChange);
    connect(m_edCorVariar, &QSpinBox::valueChanged, this, [this](int v) { m_logica.setPasso(v); });
    connect(salvar, &QPushButton::clicked, this, &VariationsPage::JvXPButton12Click);
    connect(voltarBotao, &QPushButton::clicked, this, &VariationsPage::voltar);
}

void VariationsPage::tsCorVisualizarShow(const QString& arquivo) {
    m_arquivo = arquivo;
    QImageReader leitor(arquivo);
    // Applies the file's orientation metadata so the cells show the picture upright.
    leitor.setAutoTransform(true);
    const QSize original = leitor.size();
    // Only shrinks: a 4000x3000 picture is decoded at 320x240, while a 300x200 one is read at its
    // own size. An invalid size leaves the reader at full size.
    if (original.isValid() && (original.width() > kLadoReduzido || original.height() > kLadoReduzido))
        leitor.setScaledSize(original.scaled(kLadoReduzido, kLadoReduzido, Qt::KeepAspectRatio));
    m_reduzida = leitor.read();
    // An empty name clears the cells silently; only a named file that fails to decode shows an
    // error.
    if (m_reduzida.isNull() && !arquivo.isEmpty())
        m_dialogs.error(
            this, QStringLiteral("Não foi possível ler a imagem %1: %2").arg(arquivo, leitor.errorString()));
    // Runs even after a failure, so cells left from an earlier file are cleared.
    MontarVariacoes();
}

void VariationsPage::cbCorAlterarChange(int indice) {
    m_logica.cbCorAlterarChange(indice);
    MontarVariacoes();
}

void VariationsPage::Xpress2Click(int celula) {
    m_logica.Xpress2Click(celula);
    MontarVariacoes();
}

void VariationsPage::mostrarRotulos() {
    m_lbCorValor->setText(m_logica.lbCorValor());
    m_lbCorSup->setText(m_logica.lbCorSup());
    m_lbCorInferior->setText(m_logica.lbCorInferior());
    // The display name is taken from the same list the combo box shows, indexed by the
    // characteristic.
    const QString nome = m_logica.caracteristica() == ColourVariations::None
                             ? QString()
                             : ColourVariations::caracteristicas().at(m_logica.caracteristica()) + u' ';
    for (int i = 0; i < ColourVariations::kCelulas; ++i)
        m_celulas[size_t(i)]->setAccessibleName(
            (i == 0 ? QStringLiteral("Centro: ") : QStringLiteral("Variação: ")) + nome +
            QString::number(m_logica.valor(i)));
}

void VariationsPage::MontarVariacoes() {
    for (int i = 0; i < ColourVariations::kCelulas; ++i) {
        // With no picture, every cell gets a null image and an empty icon.
        m_imagens[size_t(i)] =
            m_reduzida.isNull()
                ? QImage()
                : ColourVariations::aplicar(m_reduzida, m_logica.caracteristica(), m_logica.valor(i));
        QToolButton* b = m_celulas[size_t(i)];
        b->setIcon(m_imagens[size_t(i)].isNull() ? QIcon() : QIcon(QPixmap::fromImage(m_imagens[size_t(i)])));
    }
    mostrarRotulos();
}

bool VariationsPage::JvXPButton12Click() {
    // m_gravando stops a second save from starting while the event loop below is still waiting for
    // the first.
    if (m_arquivo.isEmpty() || m_gravando)
        return false;
    if (!m_dialogs.ask(nullptr, QStringLiteral("Pergunta"),
                       QStringLiteral("Essa operação irá alterar as cores da imagem.\rDeseja continuar?")))
        return false;
    // Reading, correcting and writing the full-size picture take a while: they run on a worker while
    // the window keeps painting, with the busy cursor; what the user types or clicks meanwhile waits.
    m_gravando = true;
    // The worker gets its own copies of the file name, characteristic, value and JPEG settings, so
    // it never reads the page's members while it runs.
    const QString arquivo = m_arquivo;
    QFuture<QString> trabalho = QtConcurrent::run([arquivo, caracteristica = m_logica.caracteristica(),
                                                   valor = m_logica.valorEscolhido(), jpeg = m_jpeg] {
        try {
            // A load or save failure arrives as an Error and is returned as its message; an empty
            // string means the file was written.
            const QImage inteira = loadPicture(arquivo);
            savePicture(ColourVariations::aplicar(inteira, caracteristica, valor), arquivo, SaveByExtension,
                        jpeg);
        } catch (const Error& e) {
            return e.message();
        }
        return QString();
    });
    {
        // The busy cursor lives only in this block, so it is gone before any error dialog opens.
        BusyCursor ocupado;
        QFutureWatcher<QString> vigia;
        QEventLoop espera;
        connect(&vigia, &QFutureWatcher<QString>::finished, &espera, &QEventLoop::quit);
        vigia.setFuture(trabalho);
        // The loop runs only while the work is pending; ExcludeUserInputEvents keeps painting and
        // timers going but holds keys and clicks back.
        if (!trabalho.isFinished())
            espera.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QString falha = trabalho.result();
    // Cleared only after the wait, so saving is possible again once the result is in hand.
    m_gravando = false;
    if (!falha.isEmpty()) {
        m_dialogs.error(this, falha);
        return false;
    }
    // Sends the captured name, which is the file that was actually written.
    emit arquivoSalvo(arquivo);
    return true;
}

} // namespace sorvan::editing
