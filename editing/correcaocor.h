#pragma once

#include "platform/imaging/colourops.h"

#include <QImage>
#include <QObject>

namespace sorvan {
class ImageView;
}

namespace sorvan::editing {

// The six colour sliders of `JvPanelPageCor` as one value: brightness, contrast, hue, saturation and
// lightness -100..100 (neutral 0), gamma in hundredths 1..500 (neutral 100).
struct ValoresCor {
    int brilho = 0, contraste = 0, gamma = 100, hue = 0, saturacao = 0, luminosidade = 0;
    bool operator==(const ValoresCor&) const = default;
    // As the colour functions take them; gamma held at 0.01 at least.
    colourops::ColourValues paraCorrecao() const;
};

// Direct colour correction of the picture in the editing view. Corrections do not pile up: each
// release of a slider applies the six current values to the picture as it was before any colour
// correction (the base). Opening a picture, a geometry operation or a save makes the picture then
// shown the new base, and the sliders go back to neutral.
class CorrecaoCor : public QObject {
    Q_OBJECT
public:
    explicit CorrecaoCor(ImageView& view, QObject* parent = nullptr);

    // Applies `valores` to the base and shows the result in the view (busy cursor meanwhile).
    void aplicar(const ValoresCor& valores);
    // The picture now shown becomes the base; the values are neutral again.
    void novaBase();
    const ValoresCor& valores() const { return m_valores; }

signals:
    // The values went back to neutral (the page shows it on its sliders and labels).
    void neutralizados();

private:
    ImageView& m_view;
    QImage m_base;
    qint64 m_mostrada = 0; // the picture this object last showed
    QImage m_buffers[2];   // alternate: the view holds one while the next release fills the other
    int m_proximo = 0;
    ValoresCor m_valores;
};

} // namespace sorvan::editing
