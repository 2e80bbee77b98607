/*
 * Builds the drawing page of the navigation pane from widgets that carry no editing state of their
 * own. Every tool, colour, width and fill choice is handed to EditingController. The controller's
 * colour signals repaint the two swatches. The crop button's enabled state follows
 * GeometryEditing. Combo boxes get their starting values before being connected, so building the
 * page sends nothing to the controller.
 */
#include "editing/page/drawingpage.h"

#include "editing/geometry/geometryediting.h"
#include "editing/page/editingcontroller.h"
#include "editing/page/icons.h"
#include "editing/page/panewidgets.h"
#include "platform/annotation/tools.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace sorvan::editing {

namespace {

// A swatch that shows a colour of the drawing tools.
QFrame* makeSwatch(const QString& name, const QString& spokenName, const QColor& colour, QWidget* parent) {
    // The swatch is a fixed-size framed box whose background shows the colour. Its name doubles as
    // its tooltip and its spoken name.
    auto* swatch = new QFrame(parent);
    swatch->setObjectName(name);
    swatch->setAccessibleName(spokenName);
    swatch->setToolTip(spokenName);
    swatch->setFrameShape(QFrame::Box);
    swatch->setFixedSize(48, 22);
    // Without auto-fill the widget would not paint its Window palette colour, and the swatch would
    // show no colour.
    swatch->setAutoFillBackground(true);
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, colour);
    swatch->setPalette(p);
    return swatch;
}

// palette() returns a copy, so the changed copy must be set back for the new colour to show.
void paint(QFrame* swatch, const QColor& colour) {
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, colour);
    swatch->setPalette(p);
}

} // namespace

QWidget* buildDrawingPage(ToolButtons& tools, EditingController& controller, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("JvPanelPageDesenho"));
    page->setAccessibleName(QStringLiteral("Desenho"));
    QVBoxLayout* layout = pageColumn(page);

    layout->addWidget(paneCaption(QStringLiteral("Ferramentas"), page));
    // The crop-final button is captured by the assignment inside the list, so it can be wired
    // after the grid is built.
    QToolButton* sbCropFinal = nullptr;
    layout->addLayout(
        toolGrid({tools.make(QStringLiteral("SBSeta"), QStringLiteral("Selecionar itens"), page),
                  tools.make(QStringLiteral("SBLapis"), QStringLiteral("Lapis"), page),
                  tools.make(QStringLiteral("SBLinha"), QStringLiteral("Linha"), page),
                  tools.make(QStringLiteral("SBMultiLinha"),
                             QStringLiteral("Multi-linha (para terminar dê um duplo clique)"), page),
                  tools.make(QStringLiteral("SBLetra"), QStringLiteral("Texto"), page),
                  tools.make(QStringLiteral("SBCarimbo"), QStringLiteral("Carimbo"), page),
                  tools.make(QStringLiteral("SBQuadrado"), QStringLiteral("Retangulo ou Quadrado"), page),
                  tools.make(QStringLiteral("SBCirculo"), QStringLiteral("Circunferência e Elipse"), page),
                  tools.make(QStringLiteral("SBPoligono"),
                             QStringLiteral("Poligono (para terminar dê um duplo clique)"), page),
                  tools.make(QStringLiteral("SBJanela"), QStringLiteral("Mais ferramentas"), page),
                  tools.make(QStringLiteral("SBRodar"), QStringLiteral("Girar em 90"), page),
                  tools.make(QStringLiteral("SBFlip"), QStringLiteral("Espelho"), page),
                  tools.make(QStringLiteral("SBcrop"), QStringLiteral("Redimensionar"), page),
                  sbCropFinal = tools.make(QStringLiteral("sbCropFinal"), QStringLiteral("Cortar"), page)},
                 5));
    sbCropFinal->setEnabled(false); // until a crop frame is laid
    // Clicking the button carries out the crop laid earlier with SBcrop.
    QObject::connect(sbCropFinal, &QToolButton::clicked, &controller, &EditingController::sbCropFinalClick);
    // Each change in crop availability from the geometry editing turns the button on or off.
    QObject::connect(&controller.geometryEditing(), &GeometryEditing::cropEnabledChanged, sbCropFinal,
                     &QWidget::setEnabled);

    // Line and fill colours: a swatch and the button that changes it.
    auto colourRow = [&](QFrame* swatch, const QString& button, const QString& tip,
                         void (EditingController::*handler)()) {
        auto* row = new QHBoxLayout;
        row->addWidget(swatch);
        QToolButton* b = tools.make(button, tip, page);
        QObject::connect(b, &QToolButton::clicked, &controller, handler);
        row->addWidget(b);
        row->addStretch(1);
        layout->addLayout(row);
    };
    layout->addWidget(paneCaption(QStringLiteral("Cor da linha"), page));
    // Blue, and the grey fill below, are only what the swatches show until the controller signals
    // a colour.
    QFrame* pnCorLinha =
        makeSwatch(QStringLiteral("pnCorLinha"), QStringLiteral("Cor da linha"), Qt::blue, page);
    colourRow(pnCorLinha, QStringLiteral("SBcorLinha"), QStringLiteral("Mudar cor de linhas"),
              &EditingController::SBcorLinhaClick);
    layout->addWidget(paneCaption(QStringLiteral("Cor de preenchimento"), page));
    QFrame* pnCorPreenchimento =
        makeSwatch(QStringLiteral("pnCorPreenchimento"), QStringLiteral("Cor de preenchimento"),
                   QColor(0xC0, 0xC0, 0xC0), page);
    colourRow(pnCorPreenchimento, QStringLiteral("SBcorPreenchimento"),
              QStringLiteral("Mudar cor de preenchimento"), &EditingController::SBcorPreenchimentoClick);
    // The swatches repaint only when the controller emits a colour change.
    QObject::connect(&controller, &EditingController::lineColourChanged, pnCorLinha,
                     [pnCorLinha](const QColor& c) { paint(pnCorLinha, c); });
    QObject::connect(&controller, &EditingController::fillColourChanged, pnCorPreenchimento,
                     [pnCorPreenchimento](const QColor& c) { paint(pnCorPreenchimento, c); });

    // Line width: the track bar writes the box, the box sets the width.
    layout->addWidget(paneCaption(QStringLiteral("Largura da linha"), page));
    auto* widthRow = new QHBoxLayout;
    auto* trbarLargura = new QSlider(Qt::Horizontal, page);
    trbarLargura->setObjectName(QStringLiteral("trbarLargura"));
    trbarLargura->setAccessibleName(QStringLiteral("Largura da linha"));
    trbarLargura->setToolTip(QStringLiteral("Largura da linha"));
    // The slider covers 0 to 10 while the box accepts up to 1000, so wider lines can only be
    // typed.
    trbarLargura->setRange(0, 10);
    trbarLargura->setValue(1);
    trbarLargura->setTickPosition(QSlider::TicksBelow);
    auto* edLargura = new QSpinBox(page);
    edLargura->setObjectName(QStringLiteral("edLargura"));
    edLargura->setAccessibleName(QStringLiteral("Largura da linha em pixels"));
    edLargura->setToolTip(QStringLiteral("Largura da linha"));
    edLargura->setRange(0, 1000);
    edLargura->setValue(1);
    // The link runs one way only. Typing in the box never moves the slider.
    QObject::connect(trbarLargura, &QSlider::valueChanged, edLargura, &QSpinBox::setValue);
    // Every text of the box counts: the spin box reports its numbers (typed or set by the track
    // bar), its editor also a text left without one.
    QObject::connect(edLargura, &QSpinBox::textChanged, &controller, &EditingController::edLarguraChange);
    // findChild reaches the spin box's internal line editor. Because both connections lead to
    // edLarguraChange, a single edit can reach the controller more than once with the same text.
    QObject::connect(edLargura->findChild<QLineEdit*>(), &QLineEdit::textChanged, &controller,
                     &EditingController::edLarguraChange);
    widthRow->addWidget(trbarLargura, 1);
    widthRow->addWidget(edLargura);
    layout->addLayout(widthRow);

    layout->addWidget(paneCaption(QStringLiteral("Preenchimento dos objetos"), page));
    auto* comboBox3 = new QComboBox(page);
    comboBox3->setObjectName(QStringLiteral("ComboBox3"));
    comboBox3->setAccessibleName(QStringLiteral("Preenchimento dos objetos"));
    comboBox3->setToolTip(QStringLiteral("Preenchimento dos objetos"));
    comboBox3->addItems(
        {QStringLiteral("Sem fundo"), QStringLiteral("Opaco"), QStringLiteral("Transparente")});
    // The starting choice, "Transparente", is set before the connection below, so it is not
    // reported to the controller.
    comboBox3->setCurrentIndex(2);
    QObject::connect(comboBox3, &QComboBox::currentIndexChanged, &controller,
                     &EditingController::ComboBox3Change);
    layout->addWidget(comboBox3);

    layout->addWidget(paneCaption(QStringLiteral("Preencher com linhas"), page));
    auto* comboBoxEx1 = new QComboBox(page);
    comboBoxEx1->setObjectName(QStringLiteral("ComboBoxEx1"));
    comboBoxEx1->setAccessibleName(QStringLiteral("Preencher com linhas"));
    comboBoxEx1->setToolTip(QStringLiteral("Preencher com linhas"));
    comboBoxEx1->setIconSize(QSize(20, 20));
    const QString hatchings[] = {QStringLiteral("Sem linhas"),     QStringLiteral("Horizontais"),
                                 QStringLiteral("Verticais"),      QStringLiteral("Diagonal (C-B)"),
                                 QStringLiteral("Diagonal (B-C)"), QStringLiteral("Quadriculado"),
                                 QStringLiteral("Cruzadas")};
    // Item i gets the icon for hatch::None + i, so the order of these names must match the order
    // of the hatch values that follow None.
    for (int i = 0; i < 7; ++i)
        comboBoxEx1->addItem(icons::hatching(hatch::None + i), hatchings[i]);
    // Index -1 leaves no hatching chosen. Because it is set before connecting, the controller
    // hears only a choice the user makes.
    comboBoxEx1->setCurrentIndex(-1);
    QObject::connect(comboBoxEx1, &QComboBox::currentIndexChanged, &controller,
                     &EditingController::ComboBoxEx1Change);
    layout->addWidget(comboBoxEx1);

    // The stretch keeps the controls packed at the top of the page.
    layout->addStretch(1);
    return page;
}

} // namespace sorvan::editing
