/*
 * Builds the navigation pane's exam page from top to bottom: the open/close toggle beside the exam
 * number, the patient, three buttons, the capture method list, a hidden archive button, and the
 * selected image panel at the foot. A user's click on the toggle goes to the exam control. Its
 * answer, whether an exam is open, sets the enabled state of the five exam controls and the
 * toggle's check and icon. The number and patient labels are filled only when the session signals
 * a header change.
 */
#include "workstation/exampage.h"

#include "catalogue/panel/selectedimagepanel.h"
#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/icons/icons.h"
#include "platform/widgets/captions.h"
#include "workstation/examdialog/examcontrol.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace sorvan::workstation {

namespace {

// A label that shows a value keeps its text as its accessible name (a screen reader reads the value);
// its caption names it through the buddy relation.
QLabel* boldValue(const QString& name, QLabel* caption, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    caption->setBuddy(label);
    QFont f = label->font();
    f.setBold(true);
    // Ten percent larger than the inherited size, e.g. 9 pt becomes 9.9 pt.
    f.setPointSizeF(f.pointSizeF() * 1.1);
    label->setFont(f);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

ExamPage::ExamPage(ExamControl& examControl, catalogue::ExamSession& session,
                   catalogue::ExamCatalogue& catalogue, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_examControl(examControl), m_session(session), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("tsVelmo"));
    setAccessibleName(QStringLiteral("Exame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    QLabel* examNumberCaption = caption(QStringLiteral("Número do Exame"), this);
    layout->addWidget(examNumberCaption);
    auto* row = new QHBoxLayout;
    m_tuAbrirFechar = new QToolButton(this);
    m_tuAbrirFechar->setObjectName(QStringLiteral("tuAbrirFechar"));
    m_tuAbrirFechar->setCheckable(true);
    m_tuAbrirFechar->setAutoRaise(true);
    m_tuAbrirFechar->setIconSize(QSize(24, 24));
    m_tuAbrirFechar->setIcon(icons::examClosed());
    m_tuAbrirFechar->setToolTip(QStringLiteral("Abrir ou fechar exame"));
    m_tuAbrirFechar->setAccessibleName(QStringLiteral("Abrir ou fechar exame"));
    m_tuAbrirFechar->setFocusPolicy(Qt::StrongFocus);
    // Keeps the icon in line with the check state on the user's own toggles; enableExamControls
    // blocks this signal and sets the icon itself.
    connect(m_tuAbrirFechar, &QToolButton::toggled, this, [this](bool opened) {
        m_tuAbrirFechar->setIcon(opened ? icons::examOpen() : icons::examClosed());
    });
    // clicked, unlike toggled, is not emitted by setChecked, so only the user's clicks reach the
    // exam control.
    connect(m_tuAbrirFechar, &QToolButton::clicked, this, &ExamPage::toggleClicked);
    row->addWidget(m_tuAbrirFechar);
    m_lbNumExame = boldValue(QStringLiteral("lbNumExame"), examNumberCaption, this);
    row->addWidget(m_lbNumExame, 1);
    layout->addLayout(row);

    layout->addSpacing(4);
    QLabel* patientCaption = caption(QStringLiteral("Paciente"), this);
    layout->addWidget(patientCaption);
    m_lbPaciente = boldValue(QStringLiteral("lbPaciente"), patientCaption, this);
    // Wrapping keeps a long patient name from widening the column.
    m_lbPaciente->setWordWrap(true);
    layout->addWidget(m_lbPaciente);
    layout->addSpacing(10);

    // Each call appends to the layout, so the order of calls is the order on screen.
    auto button = [&](const QString& name, const QString& text, const QIcon& icon) {
        auto* b = new QPushButton(icon, text, this);
        b->setObjectName(name);
        b->setAccessibleName(text);
        b->setMinimumHeight(30);
        layout->addWidget(b);
        return b;
    };
    m_buVelmoArquivo =
        button(QStringLiteral("buVelmoArquivo"), QStringLiteral("Inserir de Arquivo"), icons::filesFolder());
    m_buVelmoModelos =
        button(QStringLiteral("buVelmoModelos"), QStringLiteral("Ir para Modelos"), icons::templates());
    m_buVelmoCaptura =
        button(QStringLiteral("buVelmoCaptura"), QStringLiteral("Ir para Captura"), icons::camera());

    m_cbMetodoCaptura = new QComboBox(this);
    m_cbMetodoCaptura->setObjectName(QStringLiteral("cbMetodoCaptura"));
    m_cbMetodoCaptura->setAccessibleName(QStringLiteral("Método de captura"));
    // Entries "Método 1" to "Método 5" at indexes 0 to 4.
    for (int i = 1; i <= 5; ++i)
        m_cbMetodoCaptura->addItem(QStringLiteral("Método %1").arg(i));
    layout->addWidget(m_cbMetodoCaptura);

    layout->addSpacing(4);
    m_buVelmoDICOM = button(QStringLiteral("buVelmoDICOM"), QStringLiteral("Enviar ao arquivo DICOM"),
                            icons::sendToArchive());
    m_buVelmoDICOM->setToolTip(
        QStringLiteral("Envia todas as imagens do exame ao arquivo de imagens do hospital"));
    // Stays hidden until setArchiveShown(true).
    m_buVelmoDICOM->hide();

    // The stretch pushes the image panel to the bottom of the page.
    layout->addStretch(1);
    layout->addWidget(buildImagePanel(catalogue));

    // Nothing fills the labels before the first headerChanged; the constructor does not call
    // showHeader.
    connect(&m_session, &catalogue::ExamSession::headerChanged, this, &ExamPage::showHeader);
}

QWidget* ExamPage::buildImagePanel(catalogue::ExamCatalogue& catalogue) {
    // What is known of the selected image, and its legend.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("pnVelmoInfoMoldura"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    m_panel = new catalogue::SelectedImagePanel(catalogue, m_dialogs, frame);
    layout->addWidget(m_panel);
    return frame;
}

void ExamPage::toggleClicked(bool pressed) {
    try {
        // The control's answer becomes the enabled state of the controls and the toggle.
        enableExamControls(m_examControl.toggleClicked(pressed));
    } catch (const Error& e) {
        m_dialogs.error(window(), e.message());
        // After a failure the state is read back from the control, so a click that did not open or
        // close the exam is undone on the toggle.
        enableExamControls(m_examControl.isOpen());
    }
}

void ExamPage::enableExamControls(bool enable) {
    // The casts give the initializer list one element type; all five controls follow the same
    // flag.
    for (QWidget* w : {static_cast<QWidget*>(m_buVelmoArquivo), static_cast<QWidget*>(m_buVelmoCaptura),
                       static_cast<QWidget*>(m_cbMetodoCaptura), static_cast<QWidget*>(m_buVelmoModelos),
                       static_cast<QWidget*>(m_buVelmoDICOM)})
        w->setEnabled(enable);
    // Blocks toggled while the check is set, so the icon lambda does not run; the icon is set
    // directly below and signals return at the end of scope.
    QSignalBlocker block(m_tuAbrirFechar);
    m_tuAbrirFechar->setChecked(enable);
    m_tuAbrirFechar->setIcon(enable ? icons::examOpen() : icons::examClosed());
}

void ExamPage::setArchiveShown(bool shown) {
    m_buVelmoDICOM->setVisible(shown);
}

void ExamPage::showHeader() {
    const data::TdmVelmoImage* dm = m_session.existingModule();
    // Without a data module both labels are cleared.
    const auto& header = dm ? dm->quDadosGerais() : std::nullopt;
    m_lbNumExame->setText(header ? header->numExame : QString());
    m_lbPaciente->setText(header ? header->nome : QString());
}

} // namespace sorvan::workstation
