/*
 * Carries out the editing view's geometry changes on the ImageView: the zoom choice, a clockwise
 * quarter turn, a left-right mirror, a crop in two steps (lay a rectangle item as the frame, then
 * cut to it) and a resize by percentage. Each pixel change emits alterando() first, does the work
 * under a busy cursor, then moves the annotation items with a matching QTransform and emits
 * geometriaAlterada(). The crop frame is known only by its item id in m_moldura, where 0 means
 * none. The size labels are rebuilt by mostrarTamanhos from the current picture and m_percentual.
 */
#include "editing/geometryediting.h"

#include "editing/busycursor.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"
#include "platform/imaging/imageview.h"

#include <QTransform>
#include <algorithm>

namespace sorvan::editing {

namespace {
// Size label as width then height: a 640 by 480 picture gives "640 x 480".
QString texto(const QSize& s) {
    return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height());
}
} // namespace

GeometryEditing::GeometryEditing(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_view(view), m_layer(layer), m_dialogs(dialogs) {}

QStringList GeometryEditing::itensZoom() {
    return {QStringLiteral("25"),
            QStringLiteral("50"),
            QStringLiteral("100"),
            QStringLiteral("150"),
            QStringLiteral("200"),
            QStringLiteral("Caber na janela"),
            QStringLiteral("Caber na largura"),
            QStringLiteral("Caber na altura")};
}

void GeometryEditing::ComboBox2Change(const QString& textoZoom) {
    // Items 5 to 7 pick a fit mode. The percentages (0 to 4) and typed text (-1) fall to the
    // zoom-factor branch, after trimming, so " 75 " zooms to 0.75.
    const int indice = int(itensZoom().indexOf(textoZoom.trimmed()));
    if (indice == 5)
        m_view.setAutoSize(ImageView::FitWindow);
    else if (indice == 6)
        m_view.setAutoSize(ImageView::FitWidth);
    else if (indice == 7)
        m_view.setAutoSize(ImageView::FitHeight);
    else {
        m_view.setAutoSize(ImageView::ZoomFactor);
        bool ok = false;
        const int percentual = textoZoom.trimmed().toInt(&ok);
        // Text such as "abc" or "0" sets zoom-factor mode but keeps the current factor.
        if (ok && percentual > 0)
            m_view.ZoomTo(percentual / 100.0);
    }
}

void GeometryEditing::girar() {
    if (!m_view.hasImage())
        return;
    emit alterando();
    // The height is read before the turn, because afterwards it is the width. On 400 x 300, the
    // item point (10, 20) goes to (280, 10).
    const int h = m_view.ImageHeight();
    {
        BusyCursor ocupado;
        m_view.Rotate(270.0);
    }
    // A quarter turn clockwise: (x, y) goes to (H - y, x).
    m_layer.followPicture(QTransform(0, 1, -1, 0, h, 0));
    mostrarTamanhos();
    m_view.Refresh();
    emit geometriaAlterada();
}

void GeometryEditing::espelhar() {
    if (!m_view.hasImage())
        return;
    emit alterando();
    // The mirror maps x to w - x: on a picture 400 wide, x = 10 becomes 390.
    const int w = m_view.ImageWidth();
    {
        BusyCursor ocupado;
        m_view.Mirror();
    }
    m_layer.followPicture(QTransform(-1, 0, 0, 1, w, 0));
    m_view.Refresh();
    emit geometriaAlterada();
}

void GeometryEditing::molduraCorte() {
    if (!m_view.hasImage())
        return;
    const int w = m_view.ImageWidth(), h = m_view.ImageHeight();
    // The frame is an ordinary rectangle one pixel in from each edge: on 400 x 300 it starts at
    // (1, 1) and is 398 x 298.
    const int id = m_layer.AppendItem(tool::Rectangle, QRect(1, 1, w - 2, h - 2), {}, 1, 1);
    m_layer.SelectItem(m_layer.CurrentLayer(), id);
    setMoldura(id);
    m_view.Refresh();
}

void GeometryEditing::setMoldura(int id) {
    // The signal fires only when the id crosses between 0 and a frame, not when one frame replaces
    // another.
    const bool antes = corteHabilitado();
    m_moldura = id;
    if (antes != corteHabilitado())
        emit corteHabilitadoAlterado(corteHabilitado());
}

void GeometryEditing::esquecerMoldura() {
    setMoldura(0);
}

void GeometryEditing::sbCropFinalClick() {
    // A missing id, or an item no longer on the current layer, gives no rectangle, and the stale
    // id is dropped.
    const std::optional<ItemRect> r =
        m_moldura ? m_layer.GetItemRect(m_layer.CurrentLayer(), m_moldura) : std::nullopt;
    if (!r || !m_view.hasImage()) {
        setMoldura(0);
        m_dialogs.message(
            m_janela, QMessageBox::Information, QStringLiteral("Atenção"),
            QStringLiteral("Não há moldura de corte na imagem. Use o botão \"Redimensionar\" para "
                           "colocar a moldura e ajuste-a antes de cortar."));
        return;
    }
    // A frame moved partly off the picture cuts what of it lies on the picture.
    const QRect area =
        QRect(r->left, r->top, r->right - r->left, r->bottom - r->top).intersected(m_view.image().rect());
    // On a 400 x 300 picture, a frame from (-50, 20) to (150, 220) cuts the area at (0, 20), 150 x
    // 200. A frame wholly off the picture is kept, to be moved back.
    if (area.isEmpty()) {
        m_dialogs.message(m_janela, QMessageBox::Information, QStringLiteral("Atenção"),
                          QStringLiteral("A moldura de corte está fora da imagem: nada foi cortado."));
        return;
    }
    emit alterando();
    try {
        BusyCursor ocupado;
        m_view.Crop(area.x(), area.y(), area.width(), area.height());
    } catch (const Error& e) {
        // A failed cut returns before the frame goes or the items move.
        m_dialogs.error(m_janela, e.message());
        return;
    }
    // Only the frame goes; other items selected with it stay.
    m_layer.RemoveItem(m_layer.CurrentLayer(), m_moldura);
    // A point at (10, 30) with the area at (0, 20) moves to (10, 10).
    m_layer.followPicture(QTransform::fromTranslate(-area.x(), -area.y()));
    setMoldura(0);
    mostrarTamanhos();
    m_view.Refresh();
    emit geometriaAlterada();
}

QSize GeometryEditing::novoTamanho(const QSize& atual, int percentual) {
    // The product is taken in 64 bits and truncated: 801 at 50 gives 400, and 1 at 50 gives 0,
    // raised to 1.
    return {std::max(1, int(qint64(atual.width()) * percentual / 100)),
            std::max(1, int(qint64(atual.height()) * percentual / 100))};
}

void GeometryEditing::mostrarTamanhos() {
    const QSize atual(m_view.ImageWidth(), m_view.ImageHeight());
    m_atual = texto(atual);
    m_novo = texto(novoTamanho(atual, m_percentual));
    emit tamanhosAlterados(m_atual, m_novo);
}

void GeometryEditing::JvPanelPageResolucaoShow() {
    mostrarTamanhos();
}

void GeometryEditing::edTamanhoNovoChange(int percentual) {
    // 250 becomes 200 and 0 becomes 1.
    m_percentual = std::clamp(percentual, 1, 200);
    mostrarTamanhos();
}

void GeometryEditing::JvXPButton6Click() {
    if (!m_view.hasImage())
        return;
    const QSize atual(m_view.ImageWidth(), m_view.ImageHeight());
    const QSize novo = novoTamanho(atual, m_percentual);
    // When the size is unchanged, for example at 100 percent, nothing moves and geometriaAlterada
    // is not emitted.
    if (novo != atual) {
        emit alterando();
        try {
            BusyCursor ocupado;
            m_view.Resize(novo.width(), novo.height());
        } catch (const Error& e) {
            m_dialogs.error(m_janela, e.message());
            return;
        }
        // Items scale per axis by new size over old size: 800 x 600 resized to 400 x 300 gives 0.5
        // on each.
        m_layer.followPicture(QTransform::fromScale(double(novo.width()) / atual.width(),
                                                    double(novo.height()) / atual.height()));
        emit geometriaAlterada();
    }
    m_view.Refresh();
    // Each click resets the percentage to 100 and tells the page.
    m_percentual = 100;
    emit edTamanhoNovoAlterado(100);
    mostrarTamanhos();
}

void GeometryEditing::imagemAberta() {
    setMoldura(0);
    m_percentual = 100;
    emit edTamanhoNovoAlterado(100);
    mostrarTamanhos();
}

} // namespace sorvan::editing
