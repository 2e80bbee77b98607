/*
 * Builds the view's floating tool window as a child of the view with the Qt::Tool flag, so it
 * floats over the view and is deleted with it. Three checkable buttons in an exclusive group
 * choose the view's mouse tool through setViewTool. Four plain buttons change the zoom through
 * ZoomTo or setAutoSize. syncChecks copies the view's current tool onto the checks, at
 * construction and on every viewToolChanged, so the checks follow changes made by the program as
 * well as clicks.
 */
#include "platform/imaging/viewtoolwindow.h"

#include "platform/imaging/imageview.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QToolButton>

namespace sorvan {

ViewToolWindow::ViewToolWindow(ImageView& view) : QWidget(&view, Qt::Tool), m_view(view) {
    setObjectName(QStringLiteral("ViewToolWindow"));
    setWindowTitle(QStringLiteral("Ferramentas da imagem"));
    setAccessibleName(windowTitle());
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);

    auto* arrow = m_arrow =
        addButton("tbSeta", "Seta", "Seta: as ferramentas de anotação usam o mouse", true);
    auto* pan = m_pan = addButton("tbMover", "Mover", "Arrastar a imagem", true);
    auto* zoom = m_zoom = addButton("tbLupa", "Lupa", "Clique aumenta, clique direito diminui", true);
    auto* zoomIn = addButton("tbAumentar", "+", "Aumentar o zoom", false);
    auto* zoomOut = addButton("tbDiminuir", "-", "Diminuir o zoom", false);
    auto* actual = addButton("tbTamanhoReal", "1:1", "Tamanho real", false);
    auto* fit = addButton("tbCaber", "Caber", "Caber na janela", false);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (QToolButton* b : {arrow, pan, zoom})
        group->addButton(b);
    layout->addWidget(arrow, 0, 0);
    layout->addWidget(pan, 0, 1);
    layout->addWidget(zoom, 0, 2);
    layout->addWidget(zoomIn, 1, 0);
    layout->addWidget(zoomOut, 1, 1);
    layout->addWidget(actual, 1, 2);
    layout->addWidget(fit, 2, 0, 1, 3);

    connect(arrow, &QToolButton::clicked, this, [this] { m_view.setViewTool(ImageView::ViewTool::None); });
    connect(pan, &QToolButton::clicked, this, [this] { m_view.setViewTool(ImageView::ViewTool::Pan); });
    connect(zoom, &QToolButton::clicked, this, [this] { m_view.setViewTool(ImageView::ViewTool::Zoom); });
    // Each click multiplies the scale shown now by 1.25, whatever the display mode: at a fitted
    // scale of 0.8 the next click asks for 1.0, and ZoomTo switches the view to display mode 5.
    connect(zoomIn, &QToolButton::clicked, this, [this] { m_view.ZoomTo(m_view.zoomFactor() * 1.25); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { m_view.ZoomTo(m_view.zoomFactor() / 1.25); });
    connect(actual, &QToolButton::clicked, this, [this] { m_view.ZoomTo(1.0); });
    connect(fit, &QToolButton::clicked, this, [this] { m_view.setAutoSize(ImageView::FitWindow); });
    syncChecks();
    connect(&m_view, &ImageView::viewToolChanged, this, &ViewToolWindow::syncChecks);
}

QToolButton* ViewToolWindow::addButton(const QString& name, const QString& text, const QString& tip,
                                       bool checkable) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    m_buttons.insert(name, b);
    b->setText(text);
    b->setToolTip(tip);
    // Named by what it does and by the text it shows, which speech input users say.
    b->setAccessibleName(tip.startsWith(text) ? tip : QStringLiteral("%1 (%2)").arg(tip, text));
    b->setCheckable(checkable);
    b->setMinimumSize(40, 28);
    return b;
}

QToolButton* ViewToolWindow::button(const QString& objectName) const {
    // Gives a null pointer for a name that no button was registered under.
    return m_buttons.value(objectName);
}

void ViewToolWindow::syncChecks() {
    const auto tool = m_view.viewTool();
    m_arrow->setChecked(tool == ImageView::ViewTool::None);
    m_pan->setChecked(tool == ImageView::ViewTool::Pan);
    m_zoom->setChecked(tool == ImageView::ViewTool::Zoom);
}

} // namespace sorvan
