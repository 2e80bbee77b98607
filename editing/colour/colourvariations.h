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
    static QStringList characteristics(); // the items of `cbCorAlterar`
    // Cell 0 is `XpCentro`, cells 1 to 6 are `Xpress2` to `Xpress7`.
    static constexpr int kCells = 7;
    static QString cellName(int cell);

    int characteristic() const { return m_characteristic; }
    int chosenValue() const { return m_chosen; }
    int step() const { return m_step; }
    // `edCorVariar`, 1 to 10; used at the next choice or click.
    void setStep(int step);
    int value(int cell) const { return m_values[size_t(cell)]; }

    // `cbCorAlterarChange`: C starts at 0, or 100 for gamma (in hundredths).
    void cbCorAlterarChange(int index);
    // `Xpress2Click`: a variation cell becomes the centre. The centre cell does nothing.
    void Xpress2Click(int cell);

    QString lbCorValor() const { return QString::number(m_chosen); }
    QString lbCorSup() const { return QStringLiteral("Extremo superior: %1").arg(m_values[1]); }
    QString lbCorInferior() const { return QStringLiteral("Extremo inferior: %1").arg(m_values[6]); }

    // `picture` with `characteristic` at `value`, held to what the colour functions accept (-100..100,
    // gamma at least 0.01); no characteristic leaves it unchanged.
    static QImage apply(const QImage& picture, int characteristic, int value);

private:
    void spread();

    int m_characteristic = None;
    int m_chosen = 0;
    int m_step = 5;
    std::array<int, kCells> m_values{};
};

} // namespace sorvan::editing
