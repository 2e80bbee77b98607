/*
 * Builds the editing page: an image view with an annotation layer over it, a controller that holds
 * what the controls do, the editing bar under the view, and a fixed-width navigation pane whose
 * stacked pages are chosen by an exclusive button group. The constructor creates the view and the
 * layer before the controller, and the controller before the tool buttons and pages, because each
 * of these takes the earlier ones by reference. A page switch updates the stack, the checked
 * button and the title together, and calls the controller's hook when the objects or resolution
 * page appears. This page and the variation page are swapped by finding the QStackedWidget that
 * holds them among their ancestors.
 */
#include "editing/page/editingpage.h"

#include "editing/colour/variationspage.h"
#include "editing/geometry/geometryediting.h"
#include "editing/page/colourpage.h"
#include "editing/page/drawingpage.h"
#include "editing/page/editingbar.h"
#include "editing/page/editingcontroller.h"
#include "editing/page/objectspage.h"
#include "editing/page/panewidgets.h"
#include "editing/page/resolutionpage.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/annotation/tools.h"
#include "platform/dialogs/dialogs.h"
#include "platform/imaging/imageview.h"
#include "platform/widgets/captions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace sorvan::editing {

namespace {
// Fixed width of the navigation pane; the image area beside it takes all remaining width through
// its stretch factor of 1.
constexpr int kPaneWidth = 214;
} // namespace

EditingPage::EditingPage(Dialogs& dialogs, data::UserStore store, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("EditingPage"));
    setAccessibleName(QStringLiteral("Edição da imagem"));
    // The tools keep the desktop's colours; only the view shows silver around the picture.
    QPalette colours = palette();
    // Resetting Window to the application's colour undoes any Window colour inherited from the
    // parent; autoFillBackground then makes the page paint it behind its children.
    colours.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    setPalette(colours);
    setAutoFillBackground(true);

    m_view = new ImageView(this);
    m_view->setObjectName(QStringLiteral("Xpress1"));
    m_view->setAccessibleName(QStringLiteral("Imagem em edição"));
    // A view that fails to initialise still goes into the layout; the page is built anyway and
    // only the notice is shown.
    if (!m_view->Initialize())
        m_dialogs.notice(nullptr, QStringLiteral("Image did not load"));

    // The layer is owned through unique_ptr, not by Qt parenting, and it is passed to the
    // controller by reference.
    m_layer = std::make_unique<AnnotationLayer>(dialogs);
    m_layer->setObjectName(QStringLiteral("Notate1"));
    // The controller is a Qt child of this page. setWindow and setUpAtCreation run before anything
    // else asks the controller for its buttons or editors.
    m_controller = new EditingController(*m_view, *m_layer, dialogs, std::move(store), this);
    m_controller->setWindow(this);
    m_controller->setUpAtCreation();
    // ToolButtons is built from the controller's button groups, so it can only exist once the
    // controller does. Every page builder below receives it.
    m_tools = std::make_unique<ToolButtons>(m_controller->buttons());

    // The variation page starts as a hidden child of this page and receives the view document's
    // JPEG settings once, here.
    m_variationsPage = new VariationsPage(dialogs, this);
    m_variationsPage->hide();
    m_variationsPage->setJpeg(m_view->document().jpegSettings());
    // The grid's "Salvar" writes the stored file only: the view keeps what the user sees and has not
    // saved (turns, cuts, corrections, annotations in place).
    connect(m_variationsPage, &VariationsPage::backRequested, this, &EditingPage::showThisPage);

    auto* imageArea = new QWidget(this);
    auto* imageColumn = new QVBoxLayout(imageArea);
    imageColumn->setContentsMargins(0, 0, 0, 0);
    imageColumn->setSpacing(0);
    // Stretch 1 gives the view all the height the editing bar below it does not take.
    imageColumn->addWidget(m_view, 1);
    imageColumn->addWidget(buildEditingBar(*m_controller, this));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the image area stretches; the pane keeps kPaneWidth.
    layout->addWidget(imageArea, 1);
    layout->addWidget(makeNavigationPane());

    // The buttons show the handlers' state: the group rules and the program's own presses.
    connect(&m_controller->buttons(), &ToolButtonGroups::stateChanged, this,
            [this](const QString& name, bool down) {
                // A name with no button is ignored. The blocker stops setChecked from emitting
                // toggled, so showing the handler's state does not reach the handler again as if
                // the user had pressed the button.
                if (QToolButton* b = m_tools->button(name)) {
                    QSignalBlocker block(b);
                    b->setChecked(down);
                }
            });

    // The palette of the active tool also opens from the keyboard (the menu key on the view).
    m_view->installEventFilter(this);

    // Index 0 is the drawing page because the pages array in makeNavigationPane lists Desenho
    // first, and stack indices follow that array.
    showNavigationPage(0); // "Desenho"
}

// Only a keyboard-raised context menu on the view is taken, and only when a tool other than
// Selection is active and an image is shown.
bool EditingPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard &&
        m_layer->currentTool() != tool::Selection && m_view->hasImage()) {
        // The palette opens at the viewport's centre, mapped to screen coordinates, rather than at
        // the event's position.
        const QPoint centre = m_view->viewport()->rect().center();
        m_layer->showPaletteMenu(m_layer->currentTool(), m_view->viewport()->mapToGlobal(centre));
        // Returning true consumes the event, so the view does not also handle it; every other
        // event goes on to QWidget's filter.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

EditingPage::~EditingPage() = default;

QToolButton* EditingPage::button(const QString& name) const {
    return m_tools->button(name);
}

QWidget* EditingPage::makeNavigationPane() {
    auto* pane = new QFrame(this);
    pane->setObjectName(QStringLiteral("JvNavigationPane2"));
    pane->setAccessibleName(QStringLiteral("Ferramentas de edição"));
    pane->setFrameShape(QFrame::StyledPanel);
    pane->setFixedWidth(kPaneWidth);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pageTitle = navigationHeader(QString(), pane);
    m_pageTitle->setObjectName(QStringLiteral("lbTituloFerramentas"));
    layout->addWidget(m_pageTitle);

    m_pages = new QStackedWidget(pane);
    m_pages->setObjectName(QStringLiteral("pnPaginasFerramentas"));
    layout->addWidget(m_pages, 1);

    // The Tab key visits the pages' controls in the order the pages are built: colour, resolution,
    // drawing, objects.
    const ColourPage colour = buildColourPage(m_controller->colourCorrection(), m_pages);
    // The six slider pointers are copied out so that colourSlider can return them after the local
    // ColourPage value is gone.
    m_sliders = colour.sliders;
    connect(colour.JvXPButton1, &QPushButton::clicked, this, &EditingPage::JvXPButton1Click);
    QWidget* resolution = buildResolutionPage(m_controller->geometryEditing(), m_pages);
    // The builders run in a different order from the stack. The colour and resolution pages are
    // built first, then drawing and objects inside this initialiser. The stack order is drawing,
    // objects, colour, resolution.
    const std::pair<QWidget*, QString> pages[] = {
        {buildDrawingPage(*m_tools, *m_controller, m_pages), QStringLiteral("Desenho")},
        {buildObjectsPage(*m_tools, *m_controller, m_pages), QStringLiteral("Objetos")},
        {colour.page, QStringLiteral("Correção de Cor")},
        {resolution, QStringLiteral("Resolução")}};
    m_pageButtons = new QButtonGroup(pane);
    m_pageButtons->setExclusive(true);
    for (const auto& [page, title] : pages) {
        // The stack index from addWidget becomes the button's id, so idClicked passes exactly the
        // index showNavigationPage needs: Desenho 0, Objetos 1, Correção de Cor 2, Resolução 3.
        const int index = m_pages->addWidget(page);
        auto* b = new QToolButton(pane);
        // The button's name is built from the page's objectName; for example, JvPanelPageObjetos
        // gives btPaginaJvPanelPageObjetos.
        b->setObjectName(QStringLiteral("btPagina") + page->objectName());
        b->setText(title);
        b->setAccessibleName(title);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(26);
        b->setFocusPolicy(Qt::StrongFocus);
        m_pageButtons->addButton(b, index);
        layout->addWidget(b);
    }
    // Clicks on the group go straight to showNavigationPage with the id set above.
    connect(m_pageButtons, &QButtonGroup::idClicked, this, &EditingPage::showNavigationPage);
    return pane;
}

void EditingPage::showNavigationPage(int index) {
    m_pages->setCurrentIndex(index);
    // The button is checked here as well for calls not made by a click, such as the constructor's;
    // the exclusive group then unchecks the previous one.
    if (QAbstractButton* b = m_pageButtons->button(index))
        b->setChecked(true);
    m_pageTitle->setText(m_pageButtons->button(index)->text());
    // Pages are recognised by the objectName their builders set. Renaming JvPanelPageObjetos or
    // JvPanelPageResolucao would silently stop these show hooks.
    if (m_pages->currentWidget()->objectName() == QLatin1String("JvPanelPageObjetos"))
        m_controller->JvPanelPageObjetosShow();
    if (m_pages->currentWidget()->objectName() == QLatin1String("JvPanelPageResolucao"))
        m_controller->geometryEditing().JvPanelPageResolucaoShow();
}

// The variation page's parent is its holder, and the holder's parent must be a stack. When there
// is no holder, or the grandparent is not a stack, there is no switch.
void EditingPage::JvXPButton1Click() {
    // The page control that holds the variation page (pgOperacoes) shows it.
    if (auto* stack = qobject_cast<QStackedWidget*>(
            m_variationsPage->parentWidget() ? m_variationsPage->parentWidget()->parentWidget() : nullptr))
        stack->setCurrentWidget(m_variationsPage->parentWidget());
    // The variation page receives the view's current file name whether or not the switch above
    // happened.
    m_variationsPage->tsCorVisualizarShow(m_view->FileName());
}

// Walks up from this page and stops at the first ancestor that is a stack. It makes current the
// child of that stack on the path: this page itself or the widget wrapping it. With no stack among
// the ancestors, nothing changes.
void EditingPage::showThisPage() {
    // The page control that holds this page (pgOperacoes) shows it.
    for (QWidget* w = this; w && w->parentWidget(); w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) {
            stack->setCurrentWidget(w);
            return;
        }
}

void EditingPage::AbrirImagemNoEditor(const QString& path) {
    // The page is brought forward before the controller loads the path.
    showThisPage();
    m_controller->AbrirImagemNoEditor(path);
}

void EditingPage::LimparEditor() {
    m_controller->LimparEditor();
    // Clearing the editor also leaves the variation page, so it cannot keep the cleared exam's
    // file.
    leaveVariations();
}

// The page counts as shown when its holder is the current widget of the stack above it. A missing
// holder or a grandparent that is not a stack gives false.
bool EditingPage::variationsShown() const {
    const QWidget* holder = m_variationsPage->parentWidget();
    const auto* stack = qobject_cast<const QStackedWidget*>(holder ? holder->parentWidget() : nullptr);
    return stack && stack->currentWidget() == holder;
}

void EditingPage::leaveVariations() {
    if (variationsShown())
        showThisPage();
    // forgetFile runs even when the variation page was not shown, so a file given to it earlier is
    // dropped in either case.
    m_variationsPage->forgetFile();
}

QString EditingPage::shownFile() const {
    return m_view->FileName();
}

void EditingPage::firstActivation() {
    m_controller->firstActivation();
}

void EditingPage::escapePressed() {
    m_controller->escapePressed();
}

void EditingPage::deleteAnnotations() {
    m_controller->deleteSelected();
}

void EditingPage::closing() {
    m_controller->shutDown();
}

} // namespace sorvan::editing
