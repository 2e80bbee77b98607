/*
 * Paints the editing page's tool icons with QPainter in coordinates from 0 to 32, centred on (16,
 * 16). Each paint function is handed to the shared drawn helper, which turns it into the QIcon.
 * forButton maps a tool button's objectName to its drawing, uses the arrow bitmap for names that
 * arrowAngle recognises, and returns an empty QIcon for any other name. hatching draws a pattern
 * sample by combining up to two families of parallel lines. Strokes take their ink colour and
 * rounded ends from the pen helper.
 */
#include "editing/page/icons.h"

#include "editing/page/arrow.h"
#include "platform/annotation/tools.h"
#include "platform/icons/icons.h"
#include "platform/imaging/imageops.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <memory>

namespace sorvan::editing::icons {

namespace {

using sorvan::icons::kAccent;
using sorvan::icons::kInk;
using sorvan::icons::kWarm;

// Thin wrapper, so the lambdas here need not qualify the shared helper's namespace.
QIcon drawnIcon(const std::function<void(QPainter&)>& paint) {
    return sorvan::icons::drawn(paint);
}

// Round caps and joins keep short strokes from ending in square corners at small sizes. The
// default 2.2 suits outlined shapes; callers pass thinner widths for detailed ones.
QPen pen(double width = 2.2) {
    QPen pen(kInk, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QIcon pointerIcon() {
    return drawnIcon([](QPainter& p) {
        // The outline runs down the left edge from the tip at (9, 4), out along the tail to (18,
        // 28) and (21, 26.5), back to the right wing at (24, 19), then closes to the tip. The
        // result is filled white with an ink border.
        QPainterPath arrow;
        arrow.moveTo(9, 4);
        arrow.lineTo(9, 25);
        arrow.lineTo(14, 20);
        arrow.lineTo(18, 28);
        arrow.lineTo(21, 26.5);
        arrow.lineTo(17, 19);
        arrow.lineTo(24, 19);
        arrow.closeSubpath();
        p.setPen(pen(1.6));
        p.setBrush(Qt::white);
        p.drawPath(arrow);
    });
}

// The arrow bitmap itself, turned as its button turns it: the icon shows exactly what is placed.
QIcon turnedArrow(double angle) {
    // The turned arrow is made with the icon, when its button is first shown.
    auto arrow = std::make_shared<QImage>();
    // The shared_ptr is captured by value, so the cached image lives as long as the paint function
    // and any copies of it. The arrow is drawn, made transparent where it is white, and turned
    // only on the first paint; later paints reuse it.
    return drawnIcon([angle, arrow](QPainter& p) {
        if (arrow->isNull()) {
            *arrow = imageops::withTransparentColour(drawArrow(), Qt::white);
            // An angle of 0 skips the rotation and leaves the bitmap as drawn.
            if (angle != 0)
                *arrow = imageops::rotated(*arrow, angle, Qt::transparent);
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The turned bitmap is fitted into 26 by 26 with its ratio kept. For example, a 40 by 20
        // image becomes 26 by 13, and centring it on (16, 16) places its corner at (3, 9.5).
        const QSizeF box = QSizeF(arrow->size()).scaled(QSizeF(26, 26), Qt::KeepAspectRatio);
        const QRectF target(QPointF(16 - box.width() / 2, 16 - box.height() / 2), box);
        p.drawImage(target, *arrow);
    });
}

} // namespace

// pattern is compared with the hatch constants. A value matching none of the six named ones draws
// only the white box and its border.
QIcon hatching(int pattern) {
    return drawnIcon([pattern](QPainter& p) {
        const QRectF box(4, 6, 24, 20);
        p.setPen(pen(1.4));
        p.setBrush(Qt::white);
        p.drawRect(box);
        // The clip, one unit inside the box, keeps the lines inside the box and off its border.
        p.setClipRect(box.adjusted(1, 1, -1, -1));
        p.setPen(QPen(kInk, 1.2));
        // Grid combines the horizontal and vertical families, and Crossed combines both diagonals,
        // so one loop serves all six patterns.
        const bool horizontalLines = pattern == hatch::Horizontal || pattern == hatch::Grid;
        const bool verticalLines = pattern == hatch::Vertical || pattern == hatch::Grid;
        const bool fallingLines = pattern == hatch::DiagonalDown || pattern == hatch::Crossed;
        const bool risingLines = pattern == hatch::DiagonalUp || pattern == hatch::Crossed;
        // Positions 0, 5, …, 45 run past the 32-unit icon so that the diagonals, whose other end
        // is shifted 32 to the left, still cover the whole box. At i = 45, a falling line runs
        // from (13, 0) to (45, 32).
        for (int i = 0; i < 48; i += 5) {
            if (horizontalLines)
                p.drawLine(QPointF(0, i), QPointF(32, i));
            if (verticalLines)
                p.drawLine(QPointF(i, 0), QPointF(i, 32));
            if (fallingLines)
                p.drawLine(QPointF(i - 32, 0), QPointF(i, 32));
            if (risingLines)
                p.drawLine(QPointF(i - 32, 32), QPointF(i, 0));
        }
    });
}

// Names are tested in a fixed order, and arrowAngle is asked before the named tools. Any name it
// gives an angle for gets the arrow bitmap, even if a later test would also match it.
QIcon forButton(const QString& button) {
    // Both selection buttons share the same pointer drawing.
    if (button == QLatin1String("SBSeta") || button == QLatin1String("SpeedButton1"))
        return pointerIcon();
    // The optional converts to true whenever an angle is present, including 0, which is drawn
    // unturned.
    if (const std::optional<double> angle = arrowAngle(button))
        return turnedArrow(*angle);
    if (button == QLatin1String("SBLapis"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen(1.6));
            p.setBrush(kWarm);
            p.drawPolygon(QPolygonF({{22, 4}, {28, 10}, {11, 27}, {5, 27}, {5, 21}}));
            p.drawLine(QPointF(18, 8), QPointF(24, 14));
        });
    if (button == QLatin1String("SBLinha"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen(2.6));
            p.drawLine(QPointF(5, 27), QPointF(27, 5));
        });
    if (button == QLatin1String("SBLetra"))
        return drawnIcon([](QPainter& p) {
            // A bold capital A drawn as a shape: no font to find and load for one icon.
            QPainterPath letter;
            letter.addPolygon(
                QPolygonF({{4, 28}, {13, 4}, {19, 4}, {28, 28}, {22, 28}, {20, 22}, {12, 22}, {10, 28}}));
            letter.closeSubpath();
            letter.addPolygon(QPolygonF({{13.5, 17}, {16, 9.5}, {18.5, 17}}));
            letter.closeSubpath();
            // Odd-even filling makes the inner triangle a hole, giving the opening above the A's
            // crossbar.
            letter.setFillRule(Qt::OddEvenFill);
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            p.drawPath(letter);
        });
    if (button == QLatin1String("SBCarimbo"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen(1.6));
            p.setBrush(kAccent.lighter(140));
            // The stamp is drawn as a rounded handle, a wider body, and the dark strip it prints.
            p.drawRoundedRect(QRectF(12, 3, 8, 12), 3, 3);
            p.drawRect(QRectF(6, 15, 20, 6));
            p.setBrush(kInk);
            p.drawRect(QRectF(5, 25, 22, 3));
        });
    if (button == QLatin1String("SBCirculo"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen());
            p.setBrush(kAccent.lighter(160));
            p.drawEllipse(QRectF(4, 7, 24, 18));
        });
    if (button == QLatin1String("SBQuadrado"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen());
            p.setBrush(kAccent.lighter(160));
            p.drawRect(QRectF(5, 8, 22, 16));
        });
    if (button == QLatin1String("SBPoligono"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen());
            p.setBrush(kAccent.lighter(160));
            p.drawPolygon(QPolygonF({{6, 24}, {10, 6}, {22, 10}, {27, 22}, {16, 27}}));
        });
    if (button == QLatin1String("SBMultiLinha"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen());
            p.drawPolyline(QPolygonF({{4, 24}, {11, 8}, {18, 22}, {27, 6}}));
        });
    if (button == QLatin1String("SBRegua"))
        return drawnIcon([](QPainter& p) {
            // The ruler is drawn in a frame centred at (16, 16) and turned 35 degrees
            // anticlockwise on screen, since negative angles in Qt turn against the clock.
            p.translate(16, 16);
            p.rotate(-35);
            p.setPen(pen(1.5));
            p.setBrush(kWarm);
            p.drawRect(QRectF(-14, -5, 28, 10));
            // Ticks fall at -11, -7, -3, 1, 5 and 9. C++ keeps the sign of a remainder, so i % 8
            // is 1 only at 1 and 9; those two ticks reach 0, and the others stop at -2.
            for (int i = -11; i <= 11; i += 4)
                p.drawLine(QPointF(i, -5), QPointF(i, i % 8 == 1 ? 0 : -2));
        });
    if (button == QLatin1String("SBImagem"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen(1.6));
            p.setBrush(QColor(0xd8, 0xea, 0xf8));
            p.drawRect(QRectF(4, 6, 24, 20));
            p.setBrush(QColor(0x4f, 0x9a, 0x4a));
            p.drawPolygon(QPolygonF({{5, 25}, {13, 14}, {19, 21}, {22, 18}, {27, 25}}));
            p.setBrush(kWarm);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(21, 11), 2.5, 2.5);
        });
    if (button == QLatin1String("SBJanela"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen(1.6));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4, 6, 24, 20));
            p.setBrush(kAccent);
            p.drawRect(QRectF(4, 6, 24, 5));
            p.setPen(pen(1.4));
            // Three small squares centred at x 9, 16 and 23 sit under the accent title bar.
            for (int x : {9, 16, 23})
                p.drawRect(QRectF(x - 2.5, 15, 5, 5));
        });
    // Copy and paste share one lambda, with the choice made once outside it. Paste shows a board
    // with a clip and a sheet; copy shows two overlapping sheets.
    if (button == QLatin1String("sbCopiar") || button == QLatin1String("sbColar")) {
        const bool paste = button == QLatin1String("sbColar");
        return drawnIcon([paste](QPainter& p) {
            p.setPen(pen(1.5));
            if (paste) {
                p.setBrush(QColor(0xc8, 0x9a, 0x5a));
                p.drawRoundedRect(QRectF(5, 5, 18, 23), 2, 2);
                p.setBrush(Qt::white);
                p.drawRect(QRectF(10, 3, 8, 5));
                p.drawRect(QRectF(13, 12, 15, 17));
            } else {
                p.setBrush(Qt::white);
                p.drawRect(QRectF(4, 4, 15, 18));
                p.drawRect(QRectF(12, 10, 15, 18));
            }
        });
    }
    if (button == QLatin1String("sbDesfazer") || button == QLatin1String("sbRefazer")) {
        // A curved arrow going back (left) or forward (right).
        const bool forward = button == QLatin1String("sbRefazer");
        return drawnIcon([forward](QPainter& p) {
            // For redo, the transform mirrors x about the middle (x becomes 32 − x), so the undo
            // drawing points forward with no second set of shapes.
            if (forward)
                p.setTransform(QTransform(-1, 0, 0, 1, 32, 0));
            p.setPen(pen(2.4));
            p.setBrush(Qt::NoBrush);
            QPainterPath curve(QPointF(9, 12));
            curve.cubicTo(QPointF(20, 12), QPointF(28, 16), QPointF(26, 27));
            p.drawPath(curve);
            p.setPen(pen(1.2));
            p.setBrush(kInk);
            p.drawPolygon(QPolygonF({{3, 12}, {11, 5}, {11, 19}}));
        });
    }
    if (button == QLatin1String("SBRodar"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen(2.2));
            p.setBrush(Qt::NoBrush);
            // Qt arcs take sixteenths of a degree. Starting from 90 degrees (the top), a span of
            // -270 runs clockwise three quarters of the way round and ends at (6, 16), where the
            // arrowhead sits.
            p.drawArc(QRectF(6, 6, 20, 20), 90 * 16, -270 * 16);
            p.setBrush(kInk);
            p.drawPolygon(QPolygonF({{6, 16}, {2, 11}, {10, 11}}));
        });
    if (button == QLatin1String("SBFlip"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen(1.5));
            p.setBrush(kAccent.lighter(140));
            p.drawPolygon(QPolygonF({{14, 6}, {14, 26}, {3, 26}}));
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF({{18, 6}, {18, 26}, {29, 26}}));
            p.setPen(QPen(kInk, 1, Qt::DashLine));
            p.drawLine(QPointF(16, 2), QPointF(16, 30));
        });
    // Both crop buttons show the two crop corners; only the final cut fills the kept square with
    // the accent colour.
    if (button == QLatin1String("SBcrop") || button == QLatin1String("sbCropFinal")) {
        const bool cut = button == QLatin1String("sbCropFinal");
        return drawnIcon([cut](QPainter& p) {
            p.setPen(pen(2.2));
            p.drawPolyline(QPolygonF({{8, 2}, {8, 24}, {30, 24}}));
            p.drawPolyline(QPolygonF({{2, 8}, {24, 8}, {24, 30}}));
            if (cut) {
                p.setPen(Qt::NoPen);
                p.setBrush(kAccent);
                p.drawRect(QRectF(10, 10, 12, 12));
            }
        });
    }
    if (button == QLatin1String("SBcorLinha"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen(1.5));
            p.setBrush(kWarm);
            p.drawPolygon(QPolygonF({{20, 4}, {26, 10}, {12, 24}, {6, 24}, {6, 18}}));
            p.setPen(QPen(kAccent, 3));
            p.drawLine(QPointF(4, 29), QPointF(28, 29));
        });
    if (button == QLatin1String("SBcorPreenchimento"))
        return drawnIcon([](QPainter& p) {
            p.setPen(pen(1.5));
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF({{14, 4}, {26, 16}, {16, 26}, {4, 14}}));
            p.setBrush(kAccent);
            p.drawPolygon(QPolygonF({{8, 18}, {22, 18}, {16, 26}, {10, 20}}));
            p.drawEllipse(QPointF(27, 24), 2.5, 3.5);
        });
    // Any other name, including an empty one, gives a null icon.
    return {};
}

} // namespace sorvan::editing::icons
