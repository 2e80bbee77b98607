/*
 * Keeps the seven values of the colour variation grid for one characteristic and gives a picture
 * at one of them. A choice in the combo box resets the centre value, and a click on a variation
 * cell moves it. Each then goes through spread, which rebuilds every value from the centre and the
 * current step, so a new step shows only at the next choice or click.
 */
#include "editing/colour/colourvariations.h"

#include "platform/imaging/colourops.h"

#include <algorithm>

namespace sorvan::editing {

QStringList ColourVariations::characteristics() {
    return {QStringLiteral("Brilho"), QStringLiteral("Contraste"), QStringLiteral("Gamma"),
            QStringLiteral("Hue"),    QStringLiteral("Saturação"), QStringLiteral("Luminosidade")};
}

QString ColourVariations::cellName(int cell) {
    return cell == 0 ? QStringLiteral("XpCentro") : QStringLiteral("Xpress%1").arg(cell + 1);
}

void ColourVariations::setStep(int step) {
    // Steps outside 1..10 are held to the nearest end: 0 gives 1, and 25 gives 10.
    m_step = std::clamp(step, 1, 10);
}

void ColourVariations::spread() {
    const int c = m_chosen, s = m_step;
    // Cell order follows kCells: with C 0 and s 5 this gives {0, 15, 10, 5, -5, -10, -15}.
    m_values = {c, c + 3 * s, c + 2 * s, c + s, c - s, c - 2 * s, c - 3 * s};
}

void ColourVariations::cbCorAlterarChange(int index) {
    m_characteristic = index >= Brightness && index <= Lightness ? index : None;
    m_chosen = m_characteristic == Gamma ? 100 : 0;
    spread();
}

void ColourVariations::Xpress2Click(int cell) {
    if (cell < 1 || cell >= kCells)
        return;
    m_chosen = m_values[size_t(cell)];
    spread();
}

QImage ColourVariations::apply(const QImage& picture, int characteristic, int value) {
    const int v = std::clamp(value, -100, 100);
    switch (characteristic) {
    case Brightness:
        return colourops::adjustedBrightness(picture, v);
    case Contrast:
        return colourops::adjustedContrast(picture, v);
    case Gamma:
        return colourops::adjustedGamma(picture, std::max(1, value) / 100.0);
    case Hue:
        return colourops::adjustedHsl(picture, v, 0, 0);
    case Saturation:
        return colourops::adjustedHsl(picture, 0, v, 0);
    case Lightness:
        return colourops::adjustedHsl(picture, 0, 0, v);
    default:
        return picture;
    }
}

} // namespace sorvan::editing
