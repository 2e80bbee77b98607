#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <array>

namespace sorvan::editing {

// The values of the colour variation grid `tsCorVisualizar`: the chosen value C in the centre cell
// `XpCentro` and six variations at steps of s around it (`Xpress2` C + 3s, `Xpress3` C + 2s, `Xpress4`
// C + s, `Xpress5` C - s, `Xpress6` C - 2s, `Xpress7` C - 3s) for one characteristic. No widgets.
class ColourVariations {
public:
    enum Characteristic { None = -1, Brightness, Contrast, Gamma, Hue, Saturation, Lightness };
    static QStringList caracteristicas(); // the items of `cbCorAlterar`
    // Cell 0 is `XpCentro`, cells 1 to 6 are `Xpress2` to `Xpress7`.
    static constexpr int kCelulas = 7;
    static QString nomeCelula(int celula);

    int caracteristica() const { return m_caracteristica; }
    int valorEscolhido() const { return m_escolhido; }
    int passo() const { return m_passo; }
    // `edCorVariar`, 1 to 10; used at the next choice or click.
    void setPasso(int passo);
    int valor(int celula) const { return m_valores[size_t(celula)]; }

    // `cbCorAlterarChange`: C starts at 0, or 100 for gamma (in hundredths).
    void cbCorAlterarChange(int indice);
    // `Xpress2Click`: a variation cell becomes the centre. The centre cell does nothing.
    void Xpress2Click(int celula);

    QString lbCorValor() const { return QString::number(m_escolhido); }
    QString lbCorSup() const { return QStringLiteral("Extremo superior: %1").arg(m_valores[1]); }
    QString lbCorInferior() const { return QStringLiteral("Extremo inferior: %1").arg(m_valores[6]); }

    // `picture` with `caracteristica` at `valor`, held to what the colour functions accept (-100..100,
    // gamma at least 0.01); no characteristic leaves it unchanged.
    static QImage aplicar(const QImage& picture, int caracteristica, int valor);

private:
    void distribuir();

    int m_caracteristica = None;
    int m_escolhido = 0;
    int m_passo = 5;
    std::array<int, kCelulas> m_valores{};
};

} // namespace sorvan::editing
