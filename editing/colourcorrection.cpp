#include "editing/colourcorrection.h"

#include "platform/imaging/imageview.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace sorvan::editing {

colourops::ColourValues ColourSliders::paraCorrecao() const {
    colourops::ColourValues v;
    v.brightness = brilho;
    v.contrast = contraste;
    v.gamma = std::max(1, gamma) / 100.0;
    v.hue = hue;
    v.saturation = saturacao;
    v.lightness = luminosidade;
    return v;
}

ColourCorrection::ColourCorrection(ImageView& view, QObject* parent) : QObject(parent), m_view(view) {
    m_fila.setMaxThreadCount(1);
    connect(&m_trabalho, &QFutureWatcher<QImage>::finished, this, &ColourCorrection::terminou);
}

ColourCorrection::~ColourCorrection() {
    m_trabalho.waitForFinished();
}

void ColourCorrection::novaBase() {
    ++m_geracao; // whatever is in work was made from another picture
    m_pendente.reset();
    // The base is taken from the view at the next release: holding it from now would keep a second
    // reference to the picture, and a turn or mirror could no longer work on it in place.
    m_base = QImage();
    m_mostrada = m_view.hasImage() ? m_view.image().cacheKey() : 0;
    m_buffers[0] = m_buffers[1] = QImage();
    if (m_valores != ColourSliders{}) {
        m_valores = ColourSliders{};
        emit neutralizados();
    }
}

void ColourCorrection::aplicar(const ColourSliders& valores) {
    m_valores = valores;
    if (!m_view.hasImage())
        return;
    if (m_emCurso) {
        m_pendente = valores; // replaces any release still waiting
        return;
    }
    iniciar(valores);
}

void ColourCorrection::iniciar(const ColourSliders& valores) {
    // A picture changed behind our back (loaded, merged) is the base from now on.
    if (m_base.isNull() || m_view.image().cacheKey() != m_mostrada)
        m_base = m_view.image();
    m_origemEmCurso = m_view.image().cacheKey();
    m_geracaoEmCurso = m_geracao;
    m_emCurso = true;
    if (!m_cursor)
        m_cursor.emplace();
    // The buffer travels with the work and comes back with the result; the view holds the other one.
    m_trabalho.setFuture(QtConcurrent::run(&m_fila, [base = m_base, v = valores.paraCorrecao(),
                                                     destino = std::move(m_buffers[m_proximo])]() mutable {
        colourops::correctInto(base, v, destino);
        return destino;
    }));
}

void ColourCorrection::terminou() {
    if (!m_emCurso || !m_trabalho.isFinished())
        return; // a late signal of work already taken by concluir()
    QImage resultado = m_trabalho.result();
    m_trabalho.setFuture(QFuture<QImage>());
    m_emCurso = false;
    const bool atual =
        m_geracaoEmCurso == m_geracao && m_view.hasImage() && m_view.image().cacheKey() == m_origemEmCurso;
    if (atual && !m_pendente) {
        m_view.setImage(resultado);
        m_view.Refresh();
        m_mostrada = m_view.image().cacheKey();
        m_buffers[m_proximo] = std::move(resultado);
        m_proximo ^= 1;
        emit aplicada();
    } else if (atual) {
        m_buffers[m_proximo] = std::move(resultado); // superseded: its buffer serves the next one
    }
    if (m_pendente) {
        const ColourSliders proximo = *m_pendente;
        m_pendente.reset();
        // A release asked for on a picture that has since gone is not applied to its successor.
        if (atual)
            iniciar(proximo);
    }
    if (!m_emCurso)
        m_cursor.reset();
}

void ColourCorrection::concluir() {
    while (m_emCurso) {
        m_trabalho.waitForFinished();
        terminou();
    }
}

} // namespace sorvan::editing
