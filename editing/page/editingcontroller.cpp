#include "editing/page/editingcontroller.h"

#include "catalogue/filing/names.h"
#include "catalogue/model/examcatalogue.h"
#include "editing/colour/colourcorrection.h"
#include "editing/geometry/geometryediting.h"
#include "editing/page/arrow.h"
#include "editing/page/palettechoices.h"
#include "editing/saving/imagesaving.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/imaging/edithistory.h"
#include "platform/imaging/imageops.h"
#include "platform/imaging/imageview.h"

#include <QFileInfo>
#include <QLineF>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace sorvan::editing {

namespace {

const QString kPictureFilter =
    QStringLiteral("Imagens (*.jpg *.jpeg *.bmp *.png *.gif *.tif *.tiff);;Todos os arquivos (*)");

// The six tools that draw lines, in the order their width is set.
constexpr int kLineTools[] = {tool::Line,    tool::Freehand, tool::Rectangle,
                              tool::Ellipse, tool::Polygon,  tool::Polyline};
// The tools with an area: fill colour, back style and hatching.
constexpr int kAreaTools[] = {tool::Rectangle, tool::Ellipse, tool::Polygon};

// The Tag of SBcrop, the button that lays the crop frame.
constexpr int kCropFrameTag = 17;

} // namespace

EditingController::EditingController(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs,
                                     data::UserStore store, QObject* parent)
    : QObject(parent), m_view(view), m_layer(layer), m_dialogs(dialogs), m_store(std::move(store)),
      m_arrow(drawArrow()) {
    m_loader.setObjectName(QStringLiteral("IXDibLoader"));

    using G = ToolButtonGroups;
    const std::pair<const char*, int> drawingButtons[] = {
        {"SBSeta", 0},    {"SBLapis", 1},    {"SBLinha", 2},    {"SBLetra", 3},     {"SBCarimbo", 4},
        {"SBCirculo", 5}, {"SBQuadrado", 6}, {"SBPoligono", 7}, {"SBMultiLinha", 8}};
    for (const auto& [name, tag] : drawingButtons)
        m_buttons.add(QString::fromLatin1(name), tag, G::Drawing);
    m_buttons.add(QStringLiteral("SpeedButton1"), 0, G::Objects);
    m_buttons.add(QStringLiteral("SBRegua"), 10, G::Objects);
    for (int i = 1; i <= 8; ++i)
        m_buttons.add(QStringLiteral("SBApontador%1").arg(i), i == 2 ? 12 : 11, G::Objects);
    m_buttons.add(QStringLiteral("SBcrop"), 17, G::Drawing);
    m_buttons.add(QStringLiteral("SBImagem"), 9, G::Plain);
    m_buttons.add(QStringLiteral("SBJanela"), 16, G::Plain);
    m_buttons.add(QStringLiteral("SBRodar"), 13, G::Plain);
    m_buttons.add(QStringLiteral("SBFlip"), 14, G::Plain);
    m_buttons.setDown(QStringLiteral("SBSeta"));
    m_buttons.setDown(QStringLiteral("SpeedButton1"));
    connect(&m_buttons, &ToolButtonGroups::clicked, this, [this](const QString& name) { SBSetaClick(name); });

    m_history = new EditHistory(this);
    m_geometryEditing = new GeometryEditing(m_view, m_layer, m_dialogs, this);
    m_colourCorrection = new ColourCorrection(m_view, this);
    m_saving = new ImageSaving(m_view, m_layer, m_dialogs, this);
    // Every change to the picture and its items is a step of the one history.
    m_layer.setHistory(m_history);
    m_geometryEditing->setHistory(m_history);
    m_colourCorrection->setHistory(m_history);
    m_saving->setHistory(m_history);
    // A correction still in work lands before undo or redo, as a step of its own.
    connect(m_history, &EditHistory::aboutToStep, m_colourCorrection, &ColourCorrection::finish);
    // The saved file is the new starting point.
    connect(m_saving, &ImageSaving::saved, m_history, &EditHistory::clear);
    // A turn, mirror, cut, resize or save makes the picture shown the base of colour corrections.
    connect(m_geometryEditing, &GeometryEditing::geometryChanged, m_colourCorrection,
            &ColourCorrection::newBase);
    connect(m_saving, &ImageSaving::saved, m_colourCorrection, &ColourCorrection::newBase);
    // They work on the picture the user last asked for: a correction still in work lands first.
    connect(m_geometryEditing, &GeometryEditing::changing, m_colourCorrection, &ColourCorrection::finish);
    connect(m_saving, &ImageSaving::writing, m_colourCorrection, &ColourCorrection::finish);

    connect(&m_layer, &AnnotationLayer::OnAnnotateEvent, this, &EditingController::Notate1AnnotateEvent);
    connect(&m_layer, &AnnotationLayer::OnPaletteMenuSelect, this,
            [this](int tool, int, int, int user1, qint64 user2) {
                Notate1PaletteMenuSelect(m_layer, m_dialogs, m_window, tool, user1, user2);
            });
    connect(&m_view, &ImageView::MouseDown, this, &EditingController::Xpress1MouseDown);
    connect(&m_view, &ImageView::KeyPress, this, [this](int key) {
        if (key == Qt::Key_Escape)
            escapePressed();
    });
}

EditingController::~EditingController() = default;

void EditingController::setWindow(QWidget* window) {
    m_window = window;
    m_geometryEditing->setWindow(window);
    m_saving->setWindow(window);
}

bool EditingController::showFile(const QString& path) {
    try {
        m_view.setFileName(path);
    } catch (const Error& e) {
        m_dialogs.error(m_window, e.message());
        return false;
    }
    m_view.Refresh();
    return true;
}

void EditingController::sbCropFinalClick() {
    m_geometryEditing->sbCropFinalClick();
    m_buttons.setDown(QStringLiteral("SBSeta"));
    selectTool(tool::Selection);
}

void EditingController::undo() {
    m_history->undo();
    m_geometryEditing->pictureStepped();
}

void EditingController::redo() {
    m_history->redo();
    m_geometryEditing->pictureStepped();
}

void EditingController::setUpAtCreation() {
    // Pictures, stamps and text without a frame; lines and freehand one pixel wide; the area tools
    // start translucent, as the fill box shows "Transparente"; text without a background.
    const struct {
        int tool, attribute;
        qint64 value;
    } defaults[] = {{tool::Picture, attribute::PenWidth, 0},
                    {tool::Stamp, attribute::PenWidth, 0},
                    {tool::Text, attribute::PenWidth, 0},
                    {tool::Line, attribute::PenWidth, 1},
                    {tool::Freehand, attribute::PenWidth, 1},
                    {tool::Rectangle, attribute::BackStyle, backstyle::Translucent},
                    {tool::Ellipse, attribute::BackStyle, backstyle::Translucent},
                    {tool::Polygon, attribute::BackStyle, backstyle::Translucent},
                    {tool::Ruler, attribute::RulerSetting, 2054},
                    {tool::Text, attribute::BackStyle, backstyle::Transparent}};
    for (const auto& p : defaults)
        m_layer.tools().SetToolAttribute(p.tool, p.attribute, p.value);
    m_layer.tools().setDefaultStampText(QString());
    m_layer.palette().setInUse(true);
}

void EditingController::firstActivation() {
    if (m_firstActivationDone)
        return;
    m_firstActivationDone = true;
    m_layer.AttachToView(m_view.WindowHandle());
    m_layer.PrepareLayer();
    m_layer.SetControlSwitch(true);
    m_layer.SetLayerSwitch(m_layer.CurrentLayer(), true);
    buildPaletteMenus(m_layer);
}

void EditingController::shutDown() {
    m_layer.AttachToView(nullptr);
}

void EditingController::AbrirImagemNoEditor(const QString& path) {
    if (!showFile(path))
        return;
    // What was drawn on the image shown before and not saved goes with it.
    m_layer.AttachToView(m_view.WindowHandle());
    m_layer.PrepareLayer();
    if (catalogue::askOpenAnnotation(m_dialogs, path)) {
        const QString annotationFile = catalogue::annotationFileOf(path);
        try {
            m_layer.LoadAnnotationFile(annotationFile);
        } catch (const Error& e) {
            // The layer stays empty: the image is worked on without its annotations.
            m_dialogs.message(m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
                              QStringLiteral("Não foi possível abrir a anotação desta imagem (%1). A imagem "
                                             "fica aberta sem anotações.\rMensagem: %2")
                                  .arg(annotationFile, e.message()));
        }
    }
    resetTools();
    m_geometryEditing->imageOpened();
    m_colourCorrection->newBase();
    m_history->clear();
    m_history->setMemoryLimit(qint64(m_store.undoMemoryMB()) * 1024 * 1024);
}

void EditingController::LimparEditor() {
    m_geometryEditing->forgetCropFrame();
    m_layer.ClearItems();
    m_view.clear();
    m_view.setMousePointer(ImageView::NormalPointer);
    m_history->clear();
}

void EditingController::resetTools() {
    m_view.setMousePointer(ImageView::NormalPointer);
    m_buttons.setDown(QStringLiteral("SBSeta"));
    m_buttons.setDown(QStringLiteral("SpeedButton1")); // no arrow or ruler stays armed
    selectTool(tool::Selection);
}

void EditingController::selectTool(int tool) {
    m_layer.SelectTool(m_layer.CurrentLayer(), tool);
    // The layer sets its own pointer; the "place an arrow" pointer, while armed, stays in front.
    m_view.setMousePointer(m_view.MousePointer());
}

void EditingController::SBSetaClick(const QString& button) {
    if (!m_buttons.contains(button))
        return;
    m_view.setMousePointer(ImageView::NormalPointer);
    const int tag = m_buttons.tag(button);
    // Every button but the crop frame's own leaves a crop frame as an ordinary rectangle.
    if (tag != kCropFrameTag)
        m_geometryEditing->forgetCropFrame();
    // Any other button disarms the arrows, so no arrow button may stay down.
    if (!arrowAngle(button) && arrowAngle(m_buttons.downInGroup(ToolButtonGroups::Objects)))
        m_buttons.setDown(QStringLiteral("SpeedButton1"));

    // What each Tag does: most choose a drawing tool of the layer, the others take a step of their
    // own. A Tag found in neither (0: SBSeta, SpeedButton1) goes back to selection.
    using Step = void (*)(EditingController&, const QString& button);
    // The view keeps the press for the arrow while the button is down; a released arrow button
    // gives the mouse back to the layer.
    static constexpr Step armArrow = [](EditingController& c, const QString& b) {
        if (c.m_buttons.isDown(b))
            c.m_view.setMousePointer(ImageView::PlaceArrowPointer);
    };
    static constexpr struct {
        int tag;
        int tool; // the drawing tool the Tag chooses, or 0 when it takes a step of its own
        Step step;
    } kTags[] = {
        {1, tool::Freehand, nullptr},
        {2, tool::Line, nullptr},
        {3, tool::Text, nullptr},
        {4, 0,
         [](EditingController& c, const QString&) {
             // Any answer becomes the stamp text; Cancel gives back the text it had.
             c.m_layer.tools().setDefaultStampText(c.m_dialogs.inputBox(
                 c.m_window, QStringLiteral("Digite o texto do carimbo:"), QStringLiteral("Digite o texto"),
                 c.m_layer.tools().DefaultStampText()));
             c.selectTool(tool::Stamp);
         }},
        {5, tool::Ellipse, nullptr},
        {6, tool::Rectangle, nullptr},
        {7, tool::Polygon, nullptr},
        {8, tool::Polyline, nullptr},
        {9, 0,
         [](EditingController& c, const QString&) {
             const QStringList files = c.m_dialogs.openPictures(c.m_window, QStringLiteral("Inserir imagem"),
                                                                QString(), kPictureFilter, true);
             if (!files.isEmpty())
                 c.insertPicture(files.first());
         }},
        {10, tool::Ruler, nullptr},
        {11, 0, armArrow},
        {12, 0, armArrow},
        {13, 0, [](EditingController& c, const QString&) { c.m_geometryEditing->turn(); }},
        {14, 0, [](EditingController& c, const QString&) { c.m_geometryEditing->mirror(); }},
        {16, 0,
         [](EditingController& c, const QString&) {
             c.m_dialogs.message(
                 c.m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
                 QStringLiteral("Antes de fechar a janela que irá aparecer, deixe marcada a ferramenta "
                                "\"Seta\", sem isso as demais ferramentas não poderão ser usadas!"));
             c.m_view.ShowToolWindow();
         }},
        // The frame is moved and resized with the selection tool.
        {kCropFrameTag, 0,
         [](EditingController& c, const QString&) {
             c.selectTool(tool::Selection);
             c.m_geometryEditing->layCropFrame();
         }},
    };
    const auto* entry =
        std::find_if(std::begin(kTags), std::end(kTags), [tag](const auto& t) { return t.tag == tag; });
    if (entry == std::end(kTags)) {
        m_buttons.setDown(QStringLiteral("SpeedButton1"));
        m_buttons.setDown(QStringLiteral("SBSeta"));
        selectTool(tool::Selection);
    } else if (entry->step) {
        entry->step(*this, button);
    } else {
        selectTool(entry->tool);
    }
    m_view.Refresh();
}

void EditingController::Xpress1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const QPointF& imagePos) {
    const std::optional<double> angle = arrowAngle(m_buttons.downInGroup(ToolButtonGroups::Objects));
    if (!angle || !m_view.hasImage())
        return;
    placeArrow(imagePos, *angle);
}

void EditingController::placeArrow(const QPointF& imagePos, double angle) {
    // The arrow goes to the loader from memory, its white made clear, so that a turned arrow lies
    // over the picture without a white box around it.
    m_loader.setBackColor(Qt::transparent);
    m_loader.setImage(imageops::withTransparentColour(m_arrow, Qt::white));
    if (angle != 0)
        m_loader.Rotate(angle);
    const QSize size = arrowSize(QSize(m_loader.ImageWidth(), m_loader.ImageHeight()), m_arrowSize);
    // The arrow's box starts at the pressed image pixel.
    const QPoint corner(int(std::floor(imagePos.x())), int(std::floor(imagePos.y())));
    m_layer.AppendItem(tool::Picture, QRect(corner, size), m_loader.CopyBitmap());
    // The arrow button stays down: the next press places another arrow.
    m_buttons.setDown(QStringLiteral("SBSeta"));
    selectTool(tool::Selection);
}

void EditingController::insertPicture(const QString& file) {
    try {
        m_loader.setFileName(file);
    } catch (const Error& e) {
        m_dialogs.error(m_window, e.message());
        return;
    }
    m_layer.AppendItem(tool::Picture,
                       QRect(QPoint(10, 10), QSize(m_loader.ImageWidth(), m_loader.ImageHeight())),
                       m_loader.CopyBitmap());
}

void EditingController::SBcorLinhaClick() {
    const std::optional<QColor> colour = m_dialogs.chooseColor(m_window, m_lineColour);
    if (!colour)
        return;
    m_lineColour = *colour;
    emit lineColourChanged(m_lineColour);
    const qint64 value = toWindowsColor(m_lineColour);
    for (int t : {tool::Ruler, tool::Line, tool::Polyline, tool::Freehand, tool::Polygon, tool::Ellipse,
                  tool::Rectangle})
        m_layer.tools().SetToolAttribute(t, attribute::PenColor, value);
    for (int t : {tool::Polygon, tool::Ellipse, tool::Rectangle})
        m_layer.tools().SetToolAttribute(t, attribute::HatchColor, value);
}

void EditingController::SBcorPreenchimentoClick() {
    const std::optional<QColor> colour = m_dialogs.chooseColor(m_window, m_fillColour);
    if (!colour)
        return;
    m_fillColour = *colour;
    emit fillColourChanged(m_fillColour);
    for (int t : {tool::Polygon, tool::Ellipse, tool::Rectangle})
        m_layer.tools().SetToolAttribute(t, attribute::FillColor, toWindowsColor(m_fillColour));
}

void EditingController::edLarguraChange(const QString& text) {
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    const int width = ok ? parsed : 0; // width 0 still draws a one-pixel line
    for (int t : kLineTools)
        m_layer.tools().SetToolAttribute(t, attribute::PenWidth, width);
}

void EditingController::ComboBox3Change(int index) {
    if (index < 0 || index > 2)
        return;
    for (int t : kAreaTools)
        m_layer.tools().SetToolAttribute(t, attribute::BackStyle, backstyle::Transparent + index);
}

void EditingController::ComboBoxEx1Change(int index) {
    if (index < 0 || index > 6)
        return;
    for (int t : kAreaTools)
        m_layer.tools().SetToolAttribute(t, attribute::HatchPattern, hatch::None + index);
}

void EditingController::showFavourite(const QString& path) {
    if (path == m_favourite)
        return;
    m_favourite = path;
    emit imConfigChanged(path);
}

void EditingController::JvPanelPageObjetosShow() {
    // A favourite whose file is gone is not shown; the stored value stays as it is.
    const std::optional<QString> stored = m_store.imConfigurada();
    if (stored && !stored->isEmpty() && QFileInfo(*stored).isFile())
        showFavourite(*stored);
    else if (!m_favourite.isEmpty() && !QFileInfo(m_favourite).isFile())
        showFavourite(QString()); // shown before, gone since
}

void EditingController::imConfigClick() {
    if (m_favourite.isEmpty() || !QFileInfo(m_favourite).isFile())
        return;
    insertPicture(m_favourite);
}

void EditingController::Apontarparaoutraimagem1Click() {
    const QStringList files = m_dialogs.openPictures(m_window, QStringLiteral("Apontar para outra imagem"),
                                                     QString(), kPictureFilter, true);
    if (files.isEmpty())
        return;
    m_store.setImConfigurada(files.first());
    const std::optional<QString> stored = m_store.imConfigurada();
    if (stored && !stored->isEmpty())
        showFavourite(*stored);
}

double EditingController::rulerLength() const {
    const auto length = [](const AnnotationItem* item) {
        const QPolygonF& p = item->data().points;
        return p.size() < 2 ? 0.0 : QLineF(p.front(), p.back()).length();
    };
    for (const AnnotationItem* item : m_layer.store().selected())
        if (item->kind() == tool::Ruler)
            return length(item);
    const std::vector<ItemData> items = m_layer.items(); // bottom to top: the last drawn is on top
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->kind == tool::Ruler && it->points.size() >= 2)
            return QLineF(it->points.front(), it->points.back()).length();
    return 0;
}

void EditingController::calibrarReguaClick() {
    if (!m_view.hasImage()) {
        m_dialogs.notice(m_window, QStringLiteral("Abra a imagem de uma escala conhecida, fotografada pelo "
                                                  "dispositivo de captura, antes de calibrar a régua."));
        return;
    }
    RulerCalibration calibration(data::BenchSettings(m_store),
                                 m_captureDevices ? m_captureDevices() : CaptureDevices{},
                                 m_view.image().size(), rulerLength());
    RulerCalibrationDialog dialog(calibration, m_window);
    m_dialogs.exec(dialog);
}

void EditingController::setCopyEnabled(bool enabled) {
    if (enabled == m_copyEnabled)
        return;
    m_copyEnabled = enabled;
    emit copyEnabledChanged(enabled);
}

void EditingController::Notate1AnnotateEvent(int lType, int) {
    if (lType == AnnotationLayer::ItemsSelected)
        setCopyEnabled(true);
    else if (lType == AnnotationLayer::SelectionGone)
        setCopyEnabled(false);
}

void EditingController::sbCopiarClick() {
    m_layer.CopySelected();
    if (!m_pasteEnabled) {
        m_pasteEnabled = true; // for the rest of the run
        emit pasteEnabledChanged(true);
    }
}

void EditingController::sbColarClick() {
    m_layer.PasteItems();
}

void EditingController::deleteSelected() {
    m_layer.DeleteSelected();
}

void EditingController::escapePressed() {
    selectTool(tool::Selection);
    m_buttons.setDown(QStringLiteral("SBSeta"));
}

} // namespace sorvan::editing
