/*
 * Builds the "Sobre a imagem selecionada" panel: the stage, piece and order of the catalogue's
 * selected image in read-only fields, its legend in an editable memo, and a "Salvar" button that
 * passes the memo's text to the catalogue. A connection to the catalogue's selection signal
 * refills everything through mostrar, and clears it when nothing is selected. An event filter on
 * the memo refuses typing, with a warning, while no image is selected, and drops quote characters
 * from key presses and input-method commits.
 */
#include "catalogue/panel/painelimagem.h"

#include "catalogue/model/examcatalogue.h"
#include "platform/dialogs/dialogs.h"

#include <QFormLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvan::catalogue {

namespace {
// Builds one of the two number fields. A style sheet paints its background in the palette's window
// colour, and its width is capped at 60 pixels.
QLineEdit* campoSomenteLeitura(const QString& nome, const QString& acessivel) {
    auto* e = new QLineEdit;
    e->setObjectName(nome);
    e->setAccessibleName(acessivel);
    // Read only rather than disabled, so that keyboard and screen-reader users still reach the
    // numbers; the window's background colour shows that they cannot be typed into.
    e->setReadOnly(true);
    e->setMaximumWidth(60);
    e->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
    return e;
}
} // namespace

PainelImagemSelecionada::PainelImagemSelecionada(ExamCatalogue& catalogo, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_catalogo(catalogo), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("pnVelmoInfo"));
    setAccessibleName(QStringLiteral("Sobre a imagem selecionada"));

    auto* titulo = new QLabel(QStringLiteral("Sobre a imagem selecionada"));
    titulo->setObjectName(QStringLiteral("lbSobreImagem"));
    QFont negrito = titulo->font();
    negrito.setBold(true);
    titulo->setFont(negrito);

    m_lbEtapa = new QLabel;
    m_lbEtapa->setObjectName(QStringLiteral("lbEtapa"));
    // A value: its text is what a screen reader reads; the caption "Etapa:" names it as its buddy.
    m_edPeca = campoSomenteLeitura(QStringLiteral("edPeca"), QStringLiteral("Peça"));
    m_edOrdem = campoSomenteLeitura(QStringLiteral("edOrdem"), QStringLiteral("Ordem"));

    auto* dados = new QFormLayout;
    auto* rotuloEtapa = new QLabel(QStringLiteral("Etapa:"));
    rotuloEtapa->setBuddy(m_lbEtapa);
    auto* rotuloPeca = new QLabel(QStringLiteral("Peça:"));
    rotuloPeca->setBuddy(m_edPeca);
    auto* rotuloOrdem = new QLabel(QStringLiteral("Ordem:"));
    rotuloOrdem->setBuddy(m_edOrdem);
    dados->addRow(rotuloEtapa, m_lbEtapa);
    dados->addRow(rotuloPeca, m_edPeca);
    dados->addRow(rotuloOrdem, m_edOrdem);

    auto* rotuloLegenda = new QLabel(QStringLiteral("Legenda da imagem selecionada"));
    rotuloLegenda->setObjectName(QStringLiteral("lbLegenda"));
    m_memo = new QPlainTextEdit;
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setAccessibleName(QStringLiteral("Legenda da imagem selecionada"));
    // Tab moves the focus on instead of inserting a tab character, so a keyboard user can leave
    // the memo and reach "Salvar".
    m_memo->setTabChangesFocus(true);
    // Every event of the memo, including key presses and input-method commits, goes first through
    // eventFilter below, which can swallow it.
    m_memo->installEventFilter(this);
    rotuloLegenda->setBuddy(m_memo);

    m_salvar = new QPushButton(QStringLiteral("Salvar"));
    m_salvar->setObjectName(QStringLiteral("JvXPButton9"));
    m_salvar->setAccessibleName(QStringLiteral("Salvar legenda"));
    // The memo's whole text is passed on when the button is clicked; the panel itself stores
    // nothing.
    connect(m_salvar, &QPushButton::clicked, this,
            [this] { m_catalogo.SalvarLegenda(m_memo->toPlainText()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(titulo);
    layout->addLayout(dados);
    layout->addWidget(rotuloLegenda);
    // Stretch factor 1 gives the memo all the spare height, so the other rows keep their natural
    // size.
    layout->addWidget(m_memo, 1);
    layout->addWidget(m_salvar, 0, Qt::AlignRight);

    connect(&m_catalogo, &ExamCatalogue::selecaoAlterada, this, &PainelImagemSelecionada::mostrar);
}

void PainelImagemSelecionada::mostrar(int indice) {
    const ItemCatalogo* item = m_catalogo.itemSelecionado();
    if (indice < 0 || !item) {
        // No image selected: nothing may suggest that the legend shown belongs to one.
        m_lbEtapa->clear();
        m_edPeca->clear();
        m_edOrdem->clear();
        m_memo->clear();
        return;
    }
    m_lbEtapa->setText(nomeEtapa(item->etapa));
    m_edPeca->setText(item->peca);
    m_edOrdem->setText(item->ordem);
    // setPlainText replaces whatever the memo held, so any unsaved typing for the image shown
    // before is discarded here.
    m_memo->setPlainText(item->legenda);
}

bool PainelImagemSelecionada::eventFilter(QObject* watched, QEvent* event) {
    // Events of any other object that this panel watches take the ordinary path.
    if (watched != m_memo)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::InputMethod) {
        // Letters composed by an input method (dead keys, accents) are typed characters too.
        auto* composicao = static_cast<QInputMethodEvent*>(event);
        QString texto = composicao->commitString();
        // An empty commit string is a composition still under way, such as a dead key waiting for
        // its letter. It passes untouched so the accent can still be completed.
        if (texto.isEmpty())
            return QWidget::eventFilter(watched, event);
        // Without a selection the commit is swallowed (true), so the composed letter never reaches
        // the memo.
        if (m_catalogo.IndiceImagemSelecionada() == -1) {
            alertarSemImagem();
            return true;
        }
        // For example, the commit "'é" becomes "é". The replacement range is kept, so whatever the
        // input method replaces is still replaced.
        texto.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
        composicao->setCommitString(texto, composicao->replacementStart(), composicao->replacementLength());
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* tecla = static_cast<QKeyEvent*>(event);
    const QString texto = tecla->text();
    // Only typed characters are filtered; keys that type nothing (arrows, shortcuts) pass.
    const bool digita = !texto.isEmpty() && !(tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                        (texto.at(0).isPrint() || tecla->key() == Qt::Key_Return ||
                         tecla->key() == Qt::Key_Enter || tecla->key() == Qt::Key_Backspace);
    // Backspace, Return and Enter count as typing even though their text is not printable. So
    // without a selection they also bring up the warning instead of editing.
    if (!digita)
        return QWidget::eventFilter(watched, event);
    if (m_catalogo.IndiceImagemSelecionada() == -1) {
        alertarSemImagem();
        return true;
    }
    // Returning true swallows a key whose text holds ' or " (Shift+' on many layouts). False lets
    // the memo insert anything else.
    return texto.contains(QLatin1Char('\'')) || texto.contains(QLatin1Char('"'));
}

// The warning belongs to the panel's top-level window and goes through the shared Dialogs object.
void PainelImagemSelecionada::alertarSemImagem() {
    m_dialogs.message(
        window(), QMessageBox::Warning, QStringLiteral("Alerta"),
        QStringLiteral("Não há imagem selecionada, clique sobre uma imagem para poder escrever a "
                       "legenda."));
}

} // namespace sorvan::catalogue
