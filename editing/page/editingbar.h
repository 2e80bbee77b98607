#pragma once

class QWidget;

namespace sorvan::editing {

class EditingController;

// The bar `pnBarraEdicao` under the editing view: copy and paste of the selected items (enabled as
// the controller says), undo and redo (with their keys Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y anywhere on
// `parent`, the editing page), the zoom, and the three save buttons.
QWidget* buildEditingBar(EditingController& controller, QWidget* parent);

} // namespace sorvan::editing
