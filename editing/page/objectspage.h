#pragma once

class QWidget;

namespace sorvan::editing {

class EditingController;
class ToolButtons;

// The objects page `JvPanelPageObjetos` ("Objetos") of the navigation pane: selection, picture and
// ruler, the eight arrows laid out as they point, the arrow size, and the favourite picture
// (`imConfig`), which shows the picture the controller points it at.
QWidget* buildObjectsPage(ToolButtons& tools, EditingController& controller, QWidget* parent);

} // namespace sorvan::editing
