#include "platform/icons/icons.h"

#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>
#include <functional>
#include <memory>

namespace sorvan::icons {

namespace {

// Stands for the icon `make` gives until something needs its pixels; then everything is answered by
// that icon, as the icon itself would answer (pixmaps of the pixel size asked, disabled forms made by
// the style). Copies of the icon share the made one.
class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : m_state(std::make_shared<State>(State{std::move(make), {}})) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // Pixel sizes here: the caller has already allowed for the screen's pixel ratio.
        return made().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return made().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("sorvan-deferred"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    struct State {
        std::function<QIcon()> make;
        QIcon icon;
    };
    const QIcon& made() {
        if (m_state->make) {
            m_state->icon = m_state->make();
            m_state->make = nullptr;
        }
        return m_state->icon;
    }
    std::shared_ptr<State> m_state;
};

// A drawn icon: each of its four sizes is drawn the first time something needs it (a tool button of
// 24 pixels draws only the 24-pixel picture). It answers as an icon holding all four would: the size
// whose area is the smallest at least the one asked for, else the largest, scaled down to fit.
class DrawnIconEngine final : public QIconEngine {
public:
    explicit DrawnIconEngine(std::function<void(QPainter&)> paint) : m_state(std::make_shared<State>()) {
        m_state->paint = std::move(paint);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (size.isEmpty())
            return {};
        const qint64 area = qint64(size.width()) * size.height();
        int chosen = kSizes.back();
        for (int side : kSizes)
            if (qint64(side) * side >= area) {
                chosen = side;
                break;
            }
        if (!m_state->drawnSizes.contains(chosen)) {
            m_state->icon.addPixmap(render(chosen));
            m_state->drawnSizes.append(chosen);
        }
        return m_state->icon.pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (int side : kSizes)
                sizes.append(QSize(side, side));
        return sizes;
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("sorvan-drawn"); }
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }

private:
    static constexpr std::array<int, 4> kSizes{16, 24, 32, 48};
    struct State {
        std::function<void(QPainter&)> paint;
        QIcon icon;
        QList<int> drawnSizes;
    };
    QPixmap render(int side) const {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(side / 32.0, side / 32.0); // every icon is drawn on a 32 x 32 grid
        m_state->paint(p);
        p.end();
        return pixmap;
    }
    std::shared_ptr<State> m_state;
};

// The outline of a closed folder, tab on the left, on the 32 x 32 grid.
QPainterPath closedFolder() {
    QPainterPath folder;
    folder.moveTo(3, 7);
    folder.lineTo(12, 7);
    folder.lineTo(14, 10);
    folder.lineTo(29, 10);
    folder.lineTo(29, 27);
    folder.lineTo(3, 27);
    folder.closeSubpath();
    return folder;
}

} // namespace

QIcon deferred(std::function<QIcon()> make) {
    return QIcon(new DeferredIconEngine(std::move(make)));
}

QIcon drawn(const std::function<void(QPainter&)>& paint) {
    return QIcon(new DrawnIconEngine(paint));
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
        p.drawPath(closedFolder());
        p.drawLine(QPointF(3, 13), QPointF(29, 13));
    });
}

QIcon examRecord() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 3, 20, 26));
        p.setPen(QPen(kAccent, 2));
        for (int y = 9; y <= 23; y += 5)
            p.drawLine(QPointF(10, y), QPointF(22, y));
    });
}

QIcon filesFolder() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(kAccent.lighter(140));
        p.drawPath(closedFolder());
        // a picture in it
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 14, 14, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(kWarm);
        p.drawEllipse(QPointF(13, 18), 2, 2);
    });
}

QIcon sendToArchive() {
    return drawn([](QPainter& p) {
        // the archive: a cabinet of two drawers
        p.setPen(QPen(kInk, 2));
        p.setBrush(kAccent.lighter(140));
        p.drawRect(QRectF(12, 12, 17, 17));
        p.drawLine(QPointF(12, 20.5), QPointF(29, 20.5));
        p.drawLine(QPointF(18, 16), QPointF(23, 16));
        p.drawLine(QPointF(18, 25), QPointF(23, 25));
        // a picture on its way in
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 3, 12, 9));
        p.setPen(Qt::NoPen);
        p.setBrush(kWarm);
        p.drawEllipse(QPointF(7, 7), 1.8, 1.8);
        p.setPen(QPen(kInk, 2));
        p.drawLine(QPointF(15, 8), QPointF(21, 8));
        p.drawLine(QPointF(21, 8), QPointF(21, 11));
    });
}

} // namespace sorvan::icons
