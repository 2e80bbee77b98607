#pragma once

#include "catalogue/model/examcatalogue.h"
#include "data/settings/velmosettings.h"

#include <QWidget>
#include <array>
#include <memory>

class QButtonGroup;
class QLabel;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace sorvan {
class AnnotationLayer;
class Dialogs;
class ImageView;
} // namespace sorvan

namespace sorvan::editing {

class EditingController;
class ToolButtons;
class VariationsPage;

// The editing page `tsEdicao`: the image view `Xpress1` with the annotation layer `Notate1` over it,
// the bar under the view (copy and paste), and beside it the navigation pane `JvNavigationPane2`
// with the drawing tools ("Desenho"), the objects page (pictures, ruler, arrows, favourite picture),
// and the colour and resolution pages. What the controls do lives in EditingController; each
// navigation page has a builder of its own (drawingpage, objectspage, colourpage, resolutionpage) and
// the bar one too (editingbar): this widget composes them and switches the pages.
class EditingPage : public QWidget, public catalogue::ImageEditorService {
    Q_OBJECT
public:
    // `store` holds the favourite picture ("imConfigurada"). Creating the page prepares the view
    // (reporting "Image did not load" when it cannot show pictures) and sets the tool defaults.
    EditingPage(Dialogs& dialogs, data::UserStore store, QWidget* parent = nullptr);
    ~EditingPage() override;

    ImageView& Xpress1() const { return *m_view; }
    AnnotationLayer& Notate1() const { return *m_layer; }
    EditingController& controller() const { return *m_controller; }
    // The colour variation page `tsCorVisualizar`; the main window places it among its operation
    // pages (until then it is a hidden child of this page).
    VariationsPage& variationsPage() const { return *m_variationsPage; }
    // "Corrigir visualizando": shows the variation page with the editor's file.
    void JvXPButton1Click();
    // The exam was closed or another opened: the variation page, when shown, gives way to this page,
    // and forgets the file it worked on, so that its "Salvar" never writes the previous exam's picture.
    void leaveVariations();
    // The six colour sliders, in the order brightness, contrast, gamma, hue, saturation, lightness.
    QSlider* colourSlider(int index) const { return m_sliders[index]; }
    // A tool button by its objectName.
    QToolButton* button(const QString& name) const;

    // Shows this page in the page control that holds it, then opens the image.
    void AbrirImagemNoEditor(const QString& path) override;
    void LimparEditor() override;
    QString shownFile() const override;

    // The main window's moments and keys.
    void firstActivation();
    void escapePressed();
    void deleteAnnotations();
    void closing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeNavigationPane();
    void showNavigationPage(int index);
    void showThisPage();
    bool variationsShown() const;

    Dialogs& m_dialogs;
    ImageView* m_view = nullptr;
    std::unique_ptr<AnnotationLayer> m_layer;
    EditingController* m_controller = nullptr;
    std::unique_ptr<ToolButtons> m_tools;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_pageTitle = nullptr;
    QButtonGroup* m_pageButtons = nullptr;
    std::array<QSlider*, 6> m_sliders{};
    VariationsPage* m_variationsPage = nullptr;
};

} // namespace sorvan::editing
