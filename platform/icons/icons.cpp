#include "platform/icons/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace sorvan::icons {

QIcon drawn(const std::function<void(QPainter&)>& paint) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0); // every icon is drawn on a 32 x 32 grid
        paint(p);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon camera() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(kAccent.lighter(150));
        p.drawRoundedRect(QRectF(3, 9, 26, 18), 3, 3);
        p.drawRect(QRectF(11, 5, 10, 5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 18), 6, 6);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(16, 18), 2.5, 2.5);
    });
}

QIcon templates() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(kInk, 1.5));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                p.setBrush(r == c ? kAccent.lighter(140) : kWarm);
                p.drawRect(QRectF(4 + c * 13, 4 + r * 13, 11, 11));
            }
    });
}

QIcon examOpen() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(kWarm);
        QPainterPath back;
        back.moveTo(3, 8);
        back.lineTo(12, 8);
        back.lineTo(14, 11);
        back.lineTo(27, 11);
        back.lineTo(27, 27);
        back.lineTo(3, 27);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(QColor(0xfb, 0xe3, 0x9b));
        QPainterPath flap;
        flap.moveTo(3, 27);
        flap.lineTo(8, 15);
        flap.lineTo(31, 15);
        flap.lineTo(27, 27);
        flap.closeSubpath();
        p.drawPath(flap);
    });
}

QIcon examClosed() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(kWarm);
        QPainterPath folder;
        folder.moveTo(3, 7);
        folder.lineTo(12, 7);
        folder.lineTo(14, 10);
        folder.lineTo(29, 10);
        folder.lineTo(29, 27);
        folder.lineTo(3, 27);
        folder.closeSubpath();
        p.drawPath(folder);
        p.drawLine(QPointF(3, 13), QPointF(29, 13));
    });
}

} // namespace sorvan::icons
