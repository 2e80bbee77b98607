/*
 * Applies the six colour values to the base picture in one step and shows the result in the view,
 * with the busy cursor up meanwhile. Two buffers take turns as the target. The cache key of each
 * shown result tells aplicar whether the view's picture was replaced from outside and must become
 * the base.
 */
#include "editing/correcaocor.h"

#include "editing/cursorocupado.h"
#include "platform/imaging/imageview.h"

#include <algorithm>

namespace sorvan::editing {

colourops::ColourValues ValoresCor::paraCorrecao() const {
    colourops::ColourValues v;
    v.brightness = brilho;
    v.contrast = contraste;
    v.gamma = std::max(1, gamma) / 100.0;
    v.hue = hue;
    v.saturation = saturacao;
    v.lightness = luminosidade;
    return v;
}

CorrecaoCor::CorrecaoCor(ImageView& view, QObject* parent) : QObject(parent), m_view(view) {}

void CorrecaoCor::novaBase() {
    m_base = m_view.hasImage() ? m_view.image() : QImage();
    m_mostrada = m_base.cacheKey();
    m_buffers[0] = m_buffers[1] = QImage();
    if (m_valores != ValoresCor{}) {
        m_valores = ValoresCor{};
        emit neutralizados();
    }
}

void CorrecaoCor::aplicar(const ValoresCor& valores) {
    m_valores = valores;
    if (!m_view.hasImage())
        return;
    // A picture changed behind our back (loaded, merged) is the base from now on.
    if (m_base.isNull() || m_view.image().cacheKey() != m_mostrada)
        m_base = m_view.image();
    CursorOcupado ocupado;
    QImage& destino = m_buffers[m_proximo];
    // The index flips now, so the next release writes into the buffer that the view is not
    // holding.
    m_proximo ^= 1;
    colourops::correctInto(m_base, valores.paraCorrecao(), destino);
    m_view.setImage(destino);
    m_view.Refresh();
    m_mostrada = m_view.image().cacheKey();
}

} // namespace sorvan::editing
