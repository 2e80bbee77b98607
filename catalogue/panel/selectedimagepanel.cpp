/*
 * Builds the panel that shows the catalogue's selected image: its stage as a label, its piece and
 * order in read-only fields, and its legend in an editable memo whose "Salvar" button calls
 * saveLegend. showSelected refills the panel on the catalogue's selectionChanged signal. A rebuild
 * that keeps the same image selected does not emit that signal, so unsaved typing in the memo
 * survives it. The memo's event filter stops all typing, with a warning, while no image is
 * selected, and removes quotes from typed keys and input-method commits.
 */
#include "catalogue/panel/selectedimagepanel.h"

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
// Builds one of the two number fields, at most 60 pixels wide.
QLineEdit* readOnlyField(const QString& name, const QString& accessibleName) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setAccessibleName(accessibleName);
    // Read only rather than disabled, so that keyboard and screen-reader users still reach the
    // numbers; the window's background colour shows that they cannot be typed into.
    e->setReadOnly(true);
    e->setMaximumWidth(60);
    // The Base role is the colour behind the text of an entry field. Setting it to the Window
    // colour makes the field look like the background around it.
    QPalette palette = e->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    e->setPalette(palette);
    return e;
}
} // namespace

SelectedImagePanel::SelectedImagePanel(ExamCatalogue& catalogue, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_catalogue(catalogue), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("pnVelmoInfo"));
    setAccessibleName(QStringLiteral("Sobre a imagem selecionada"));

    auto* title = new QLabel(QStringLiteral("Sobre a imagem selecionada"));
    title->setObjectName(QStringLiteral("lbSobreImagem"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    m_lbEtapa = new QLabel;
    m_lbEtapa->setObjectName(QStringLiteral("lbEtapa"));
    // A value: its text is what a screen reader reads; the caption "Etapa:" names it as its buddy.
    m_edPeca = readOnlyField(QStringLiteral("edPeca"), QStringLiteral("Peça"));
    m_edOrdem = readOnlyField(QStringLiteral("edOrdem"), QStringLiteral("Ordem"));

    auto* details = new QFormLayout;
    auto* stageLabel = new QLabel(QStringLiteral("Etapa:"));
    stageLabel->setBuddy(m_lbEtapa);
    auto* pieceLabel = new QLabel(QStringLiteral("Peça:"));
    pieceLabel->setBuddy(m_edPeca);
    auto* orderLabel = new QLabel(QStringLiteral("Ordem:"));
    orderLabel->setBuddy(m_edOrdem);
    details->addRow(stageLabel, m_lbEtapa);
    details->addRow(pieceLabel, m_edPeca);
    details->addRow(orderLabel, m_edOrdem);

    auto* legendLabel = new QLabel(QStringLiteral("Legenda da imagem selecionada"));
    legendLabel->setObjectName(QStringLiteral("lbLegenda"));
    m_memo = new QPlainTextEdit;
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setAccessibleName(QStringLiteral("Legenda da imagem selecionada"));
    // Tab moves the focus out of the memo instead of inserting a tab character.
    m_memo->setTabChangesFocus(true);
    // The memo's key presses and input-method events pass through eventFilter before the memo
    // handles them; returning true there drops them.
    m_memo->installEventFilter(this);
    legendLabel->setBuddy(m_memo);

    m_saveButton = new QPushButton(QStringLiteral("Salvar"));
    m_saveButton->setObjectName(QStringLiteral("JvXPButton9"));
    m_saveButton->setAccessibleName(QStringLiteral("Salvar legenda"));
    connect(m_saveButton, &QPushButton::clicked, this,
            [this] { m_catalogue.saveLegend(m_memo->toPlainText()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(title);
    layout->addLayout(details);
    layout->addWidget(legendLabel);
    // Stretch factor 1 gives the memo the panel's spare height.
    layout->addWidget(m_memo, 1);
    layout->addWidget(m_saveButton, 0, Qt::AlignRight);

    // The header's accessors return these same widgets under their object names, such as Memo1 and
    // JvXPButton9.
    connect(&m_catalogue, &ExamCatalogue::selectionChanged, this, &SelectedImagePanel::showSelected);
}

void SelectedImagePanel::showSelected(int index) {
    const ItemCatalogo* item = m_catalogue.selectedItem();
    // Either a negative index or a missing selected item clears every field.
    if (index < 0 || !item) {
        // No image selected: nothing may suggest that the legend shown belongs to one.
        m_lbEtapa->clear();
        m_edPeca->clear();
        m_edOrdem->clear();
        m_memo->clear();
        return;
    }
    m_lbEtapa->setText(stageName(item->etapa));
    m_edPeca->setText(item->peca);
    m_edOrdem->setText(item->ordem);
    // Replaces the memo's contents, so typing not yet saved for the image shown before is lost.
    m_memo->setPlainText(item->legenda);
}

bool SelectedImagePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_memo)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::InputMethod) {
        // Letters composed by an input method (dead keys, accents) are typed characters too.
        auto* composition = static_cast<QInputMethodEvent*>(event);
        QString text = composition->commitString();
        // A commit with no text, such as an accent still being composed, passes unchanged.
        if (text.isEmpty())
            return QWidget::eventFilter(watched, event);
        // No image is selected (-1): warn, and swallow the commit so nothing is inserted.
        if (m_catalogue.IndiceImagemSelecionada() == -1) {
            warnNoImage();
            return true;
        }
        // For example, the commit "\"ã" becomes "ã". The replacement start and length are kept, so
        // the input method's own replacement still happens.
        text.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
        composition->setCommitString(text, composition->replacementStart(), composition->replacementLength());
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Only typed characters are filtered; keys that type nothing (arrows, shortcuts) pass.
    const bool types = !text.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                       (text.at(0).isPrint() || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                        key->key() == Qt::Key_Backspace);
    // Backspace, Return and Enter are treated as typing even though their text is not printable.
    // Ctrl or Alt combinations, and keys with no text such as arrows, are not.
    if (!types)
        return QWidget::eventFilter(watched, event);
    if (m_catalogue.IndiceImagemSelecionada() == -1) {
        warnNoImage();
        return true;
    }
    // A key whose text contains a quote is swallowed; any other typed key reaches the memo.
    return text.contains(QLatin1Char('\'')) || text.contains(QLatin1Char('"'));
}

// Shown over the panel's top-level window through the Dialogs object, each time typing is refused.
void SelectedImagePanel::warnNoImage() {
    m_dialogs.message(
        window(), QMessageBox::Warning, QStringLiteral("Alerta"),
        QStringLiteral("Não há imagem selecionada, clique sobre uma imagem para poder escrever a "
                       "legenda."));
}

} // namespace sorvan::catalogue
