#pragma once

class QWidget;

namespace sorvan::editing {

class EditingController;
class ToolButtons;

// The drawing page `JvPanelPageDesenho` ("Desenho") of the navigation pane: the drawing tools, the
// turn, mirror and two-step crop, the line and fill colours, the line width and the fill of the
// objects. Its tool buttons are made by `tools`; what they do is the controller's.
QWidget* buildDrawingPage(ToolButtons& tools, EditingController& controller, QWidget* parent);

} // namespace sorvan::editing
