/*
 * Builds the objects page of the navigation pane and wires each control to the EditingController.
 * The page holds a grid with the selection, picture and ruler tools, a three-by-three compass of
 * arrow tools, the arrow size slider, the favourite picture button and the ruler calibration
 * button. Tool buttons come from the shared ToolButtons, so their objectNames are the ones the
 * icons and the controller's groups know. After its initial text is set, the favourite button
 * changes only when the controller emits imConfigChanged. showFavourite then turns the path into a
 * thumbnail or back into text.
 */
#include "editing/page/objectspage.h"

#include "editing/page/editingcontroller.h"
#include "editing/page/panewidgets.h"

#include <QAction>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace sorvan::editing {

namespace {

// Used as the favourite button's icon size and, plus 10 in each direction, as its fixed size.
const QSize kFavouriteThumbnail(120, 90);

// The favourite picture on its button.
void showFavourite(QToolButton* imConfig, const QString& path) {
    // Without a picture the button shows its text, and is read by it; with one, by what it is.
    imConfig->setAccessibleName(QString());
    // An empty path clears the icon and returns to text-only style before any file is touched.
    if (path.isEmpty()) {
        imConfig->setIcon(QIcon());
        imConfig->setToolButtonStyle(Qt::ToolButtonTextOnly);
        imConfig->setToolTip(
            QStringLiteral("Sem imagem favorita (botão direito: Apontar para outra imagem)"));
        return;
    }
    // Only a reduced copy is decoded for the thumbnail.
    QImageReader reader(path);
    // Auto-transform applies any orientation stored in the file.
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    // When the size is unknown, the image is read at full size. A known 4000 by 3000 picture is
    // decoded straight to 120 by 90, and a 3000 by 4000 one to 67 by 90, because QSize scaling
    // truncates.
    if (original.isValid())
        reader.setScaledSize(original.scaled(kFavouriteThumbnail, Qt::KeepAspectRatio));
    const QImage thumbnail = reader.read();
    // A file that cannot be read falls back to text only, as with no path, but the tooltip below
    // still names the path.
    imConfig->setIcon(thumbnail.isNull() ? QIcon() : QIcon(QPixmap::fromImage(thumbnail)));
    imConfig->setToolButtonStyle(thumbnail.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // The name is set only for a decoded thumbnail. Because it was cleared on entry, a failed load
    // never keeps an earlier picture's name.
    if (!thumbnail.isNull())
        imConfig->setAccessibleName(QStringLiteral("Imagem favorita"));
    imConfig->setToolTip(path + QStringLiteral("\n(botão direito: Apontar para outra imagem)"));
}

} // namespace

QWidget* buildObjectsPage(ToolButtons& tools, EditingController& controller, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("JvPanelPageObjetos"));
    page->setAccessibleName(QStringLiteral("Objetos"));
    QVBoxLayout* layout = pageColumn(page);

    layout->addWidget(paneCaption(QStringLiteral("Objetos"), page));
    QToolButton* sbImagem = tools.make(QStringLiteral("SBImagem"), QStringLiteral("Inserir imagem"), page);
    layout->addLayout(
        toolGrid({tools.make(QStringLiteral("SpeedButton1"), QStringLiteral("Selecionar itens"), page),
                  sbImagem, tools.make(QStringLiteral("SBRegua"), QStringLiteral("Régua"), page)},
                 5));

    // The arrows laid out as they point: a compass around an empty centre.
    layout->addWidget(paneCaption(QStringLiteral("Setas"), page));
    // Each entry is the number of an SBApontador button in its compass place, read row by row. The
    // centre entry 0 has no button, and the null pointer it yields is passed to toolGrid in that
    // position.
    const std::pair<int, const char*> arrows[] = {{5, "Seta para cima e para a esquerda"},
                                                  {2, "Seta para cima"},
                                                  {6, "Seta para cima e para a direita"},
                                                  {1, "Seta para a esquerda"},
                                                  {0, nullptr},
                                                  {3, "Seta para a direita"},
                                                  {8, "Seta para baixo e para a esquerda"},
                                                  {4, "Seta para baixo"},
                                                  {7, "Seta para baixo e para a direita"}};
    std::vector<QToolButton*> arrowButtons;
    // A non-zero number gives a name such as SBApontador5, with the tip converted from the narrow
    // literal.
    for (const auto& [number, tip] : arrows)
        arrowButtons.push_back(
            number ? tools.make(QStringLiteral("SBApontador%1").arg(number), QString::fromUtf8(tip), page)
                   : nullptr);
    auto* arrowRow = new QHBoxLayout;
    arrowRow->addLayout(toolGrid(arrowButtons, 3));
    // The stretch after the grid keeps the compass at its natural width, pushed to the left.
    arrowRow->addStretch(1);
    layout->addLayout(arrowRow);

    layout->addWidget(paneCaption(QStringLiteral("Tamanho da seta"), page));
    auto* sdTamanho = new QSlider(Qt::Horizontal, page);
    sdTamanho->setObjectName(QStringLiteral("sdTamanho"));
    sdTamanho->setAccessibleName(QStringLiteral("Tamanho da seta"));
    sdTamanho->setToolTip(QStringLiteral("Tamanho da seta"));
    // The slider offers three sizes, from 1 to 3, and starts at the largest; a page step of 1
    // makes Page Up and Page Down move one size at a time.
    sdTamanho->setRange(1, 3);
    sdTamanho->setValue(3);
    sdTamanho->setPageStep(1);
    sdTamanho->setTickPosition(QSlider::TicksBelow);
    sdTamanho->setTickInterval(1);
    // The controller is told the starting value at once, because valueChanged fires only on later
    // changes.
    controller.setSdTamanho(sdTamanho->value());
    QObject::connect(sdTamanho, &QSlider::valueChanged, &controller, &EditingController::setSdTamanho);
    layout->addWidget(sdTamanho);

    // The favourite picture: a click places it, the popup menu points it at another file.
    layout->addWidget(paneCaption(QStringLiteral("Imagem favorita"), page));
    auto* imConfig = new QToolButton(page);
    imConfig->setObjectName(QStringLiteral("imConfig"));
    imConfig->setToolTip(
        QStringLiteral("Inserir a imagem favorita (botão direito: Apontar para outra imagem)"));
    imConfig->setIconSize(kFavouriteThumbnail);
    imConfig->setFixedSize(kFavouriteThumbnail + QSize(10, 10));
    imConfig->setFocusPolicy(Qt::StrongFocus);
    imConfig->setText(QStringLiteral("Sem imagem favorita"));
    imConfig->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The menu is a child of the button and goes away with it. The custom context menu policy
    // makes a right-click emit customContextMenuRequested, and the lambda below opens the menu at
    // that point mapped to screen coordinates.
    auto* popupMenu2 = new QMenu(imConfig);
    popupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    popupMenu2->setAccessibleName(QStringLiteral("Imagem favorita"));
    QAction* pointElsewhere = popupMenu2->addAction(QStringLiteral("Apontar para outra imagem"));
    pointElsewhere->setObjectName(QStringLiteral("Apontarparaoutraimagem1"));
    QObject::connect(pointElsewhere, &QAction::triggered, &controller,
                     &EditingController::Apontarparaoutraimagem1Click);
    imConfig->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        imConfig, &QWidget::customContextMenuRequested, imConfig,
        [imConfig, popupMenu2](const QPoint& pos) { popupMenu2->popup(imConfig->mapToGlobal(pos)); });
    QObject::connect(imConfig, &QToolButton::clicked, &controller, &EditingController::imConfigClick);
    // The button is the lambda's context object, so the connection ends when the button is
    // destroyed.
    QObject::connect(&controller, &EditingController::imConfigChanged, imConfig,
                     [imConfig](const QString& path) { showFavourite(imConfig, path); });
    layout->addWidget(imConfig);

    // The ruler's scale for the capture device that took the picture.
    auto* calibrate = new QPushButton(QStringLiteral("Calibrar régua..."), page);
    calibrate->setObjectName(QStringLiteral("buCalibrarRegua"));
    calibrate->setAccessibleName(QStringLiteral("Calibrar régua"));
    calibrate->setToolTip(QStringLiteral("Medir em milímetros: calibra a régua do dispositivo de captura "
                                         "com uma régua desenhada sobre um comprimento conhecido"));
    QObject::connect(calibrate, &QPushButton::clicked, &controller, &EditingController::calibrarReguaClick);
    layout->addWidget(calibrate);

    // The final stretch keeps the controls packed at the top of the pane.
    layout->addStretch(1);
    return page;
}

} // namespace sorvan::editing
