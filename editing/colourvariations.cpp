/*
 * Keeps the seven values of the colour variation grid, with centre C and step s, for one
 * characteristic, and gives a picture at one of those values. A choice in cbCorAlterar resets C,
 * and a click on a variation cell moves C to that cell's value. Both rebuild every value through
 * distribuir, so a step set with setPasso takes effect only then.
 */
#include "editing/colourvariations.h"

#include "platform/imaging/colourops.h"

#include <algorithm>

namespace sorvan::editing {

QStringList ColourVariations::caracteristicas() {
    return {QStringLiteral("Brilho"), QStringLiteral("Contraste"), QStringLiteral("Gamma"),
            QStringLiteral("Hue"),    QStringLiteral("Saturação"), QStringLiteral("Luminosidade")};
}

QString ColourVariations::nomeCelula(int celula) {
    // Cell 0 is named XpCentro; cell 3, for example, gives Xpress4.
    return celula == 0 ? QStringLiteral("XpCentro") : QStringLiteral("Xpress%1").arg(celula + 1);
}

void ColourVariations::setPasso(int passo) {
    m_passo = std::clamp(passo, 1, 10);
}

void ColourVariations::distribuir() {
    const int c = m_escolhido, s = m_passo;
    m_valores = {c, c + 3 * s, c + 2 * s, c + s, c - s, c - 2 * s, c - 3 * s};
}

void ColourVariations::cbCorAlterarChange(int indice) {
    m_caracteristica = indice >= Brightness && indice <= Lightness ? indice : None;
    m_escolhido = m_caracteristica == Gamma ? 100 : 0;
    distribuir();
}

void ColourVariations::Xpress2Click(int celula) {
    if (celula < 1 || celula >= kCelulas)
        return;
    // With C 0 and s 5 the values are {0, 15, 10, 5, -5, -10, -15}; a click on cell 3 makes C 5
    // and the values {5, 20, 15, 10, 0, -5, -10}.
    m_escolhido = m_valores[size_t(celula)];
    distribuir();
}

QImage ColourVariations::aplicar(const QImage& picture, int caracteristica, int valor) {
    const int v = std::clamp(valor, -100, 100);
    switch (caracteristica) {
    case Brightness:
        return colourops::adjustedBrightness(picture, v);
    case Contrast:
        return colourops::adjustedContrast(picture, v);
    case Gamma:
        return colourops::adjustedGamma(picture, std::max(1, valor) / 100.0);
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
