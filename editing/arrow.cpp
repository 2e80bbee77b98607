/*
 * Draws a fixed left-pointing arrow bitmap, maps eight named buttons to rotation angles, and picks
 * a scaled size for the bitmap from a size setting.
 */
#include "editing/arrow.h"

#include <QPainter>
#include <QPolygon>
#include <array>
#include <utility>

namespace sorvan::editing {

QImage desenharSeta() {
    constexpr int largura = 169, altura = 86;
    QImage desenho(largura, altura, QImage::Format_RGB32);
    desenho.fill(Qt::white);
    {
        QPainter p(&desenho);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // A wide head on the left and a thinner shaft to the right edge: the head carries more ink,
        // which tells the direction at a glance even on a busy picture.
        const int meio = altura / 2, base = 70, haste = 12;
        // The tip sits at (0,43), the head's back edge runs along x=70 over the full height, and
        // the shaft is 24 pixels thick from there to x=169.
        p.drawPolygon(QPolygon({{0, meio},
                                {base, 0},
                                {base, meio - haste},
                                {largura, meio - haste},
                                {largura, meio + haste},
                                {base, meio + haste},
                                {base, altura}}));
    }
    // Yields a 1-bit image whose pixels are only black or white, with no dithering pattern.
    return desenho.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
}

std::optional<double> anguloSeta(const QString& botao) {
    // The eight angles are the multiples of 45 degrees, each used once; a name outside the table,
    // including a differently capitalised one, gives no angle.
    static const std::array<std::pair<const char*, double>, 8> angulos{{{"SBApontador1", 0},
                                                                        {"SBApontador2", 270},
                                                                        {"SBApontador3", 180},
                                                                        {"SBApontador4", 90},
                                                                        {"SBApontador5", 315},
                                                                        {"SBApontador6", 225},
                                                                        {"SBApontador7", 135},
                                                                        {"SBApontador8", 45}}};
    for (const auto& [nome, angulo] : angulos)
        if (botao == QLatin1String(nome))
            return angulo;
    return std::nullopt;
}

QSize tamanhoSeta(const QSize& bitmap, int sdTamanho) {
    // Integer division: with the 169x86 bitmap, size 1 gives 42x21 and size 2 gives 84x43; any
    // other value keeps the full size.
    switch (sdTamanho) {
    case 1:
        return {bitmap.width() / 4, bitmap.height() / 4};
    case 2:
        return {bitmap.width() / 2, bitmap.height() / 2};
    default:
        return bitmap;
    }
}

} // namespace sorvan::editing
