#pragma once

class QWidget;

namespace sorvan::editing {

class GeometryEditing;

// The resolution page `JvPanelPageResolucao` ("Resolução") of the navigation pane: the percentage of
// the new size, the current and new sizes as `geometry` reports them, and "Redimensionar".
QWidget* buildResolutionPage(GeometryEditing& geometry, QWidget* parent);

} // namespace sorvan::editing
