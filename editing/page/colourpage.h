#pragma once

#include <array>

class QPushButton;
class QSlider;
class QWidget;

namespace sorvan::editing {

class ColourCorrection;

// The colour page `JvPanelPageCor` ("Correção de Cor") of the navigation pane: the six colour
// sliders with their captions, applied to the picture through `correction` when the user lets go of
// a slider, and set back when the correction goes back to neutral; and the button "Corrigir
// visualizando", which the editing page answers.
struct ColourPage {
    QWidget* page = nullptr;
    // Brightness, contrast, gamma, hue, saturation, lightness.
    std::array<QSlider*, 6> sliders{};
    QPushButton* JvXPButton1 = nullptr;
};
ColourPage buildColourPage(ColourCorrection& correction, QWidget* parent);

} // namespace sorvan::editing
