#include "catalogue/strip/thumbnailstrip.h"

#include "catalogue/filing/names.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/strip/thumbnailtile.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <cstring>

namespace sorvan::catalogue {

ThumbnailStrip::ThumbnailStrip(ExamCatalogue& examCatalogue, ThumbnailSource& source, QWidget* parent)
    : QScrollArea(parent), m_catalogue(examCatalogue), m_source(source), m_content(new QWidget) {
    setObjectName(QStringLiteral("ScrollBox1"));
    setAccessibleName(QStringLiteral("Imagens do exame"));
    setWidget(m_content);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(QStringLiteral("ScrollBox1Conteudo"));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->setAccessibleName(QStringLiteral("Imagem do exame"));
    m_deleteAction = m_menu->addAction(QStringLiteral("Excluir imagem do exame"));
    m_deleteAction->setObjectName(QStringLiteral("acApagarImagem"));
    connect(m_deleteAction, &QAction::triggered, this, [this] { m_catalogue.removeImage(m_menuIndex); });
    m_archiveAction = m_menu->addAction(QStringLiteral("Enviar ao arquivo DICOM"));
    m_archiveAction->setObjectName(QStringLiteral("acEnviarDICOM"));
    m_archiveAction->setVisible(false);

    connect(&m_catalogue, &ExamCatalogue::reloaded, this, &ThumbnailStrip::MontarMiniaturas);
    connect(&m_catalogue, &ExamCatalogue::selectionChanged, this, &ThumbnailStrip::showSelection);
    connect(&m_source, &ThumbnailSource::thumbnailReady, this, &ThumbnailStrip::receive);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ThumbnailStrip::prioritizeInView);
}

namespace {
// The picture inside a tile's raised frame.
constexpr QSize kReducedSize(ThumbnailTile::kSide - 6, ThumbnailTile::kSide - 6);
// Requests made per pass of the event loop for tiles out of sight, so that the pictures in sight are
// shown and the window answers while a large exam is asked for.
constexpr int kRequestsPerBatch = 200;
} // namespace

ThumbnailTile* ThumbnailStrip::createTile(int index, const QString& path) {
    auto* tile = new ThumbnailTile(index, path, m_content);
    tile->installEventFilter(this);
    connect(tile, &QAbstractButton::clicked, this, [this, tile] { m_catalogue.select(tile->index()); });
    connect(tile, &QWidget::customContextMenuRequested, this,
            [this, tile](const QPoint& p) { openMenu(tile->index(), tile->mapToGlobal(p)); });
    m_byPath.insert(path, tile);
    return tile;
}

void ThumbnailStrip::discard(ThumbnailTile* tile) {
    // A tile may be in the middle of its own event (its popup menu removed its image): it is hidden
    // now and destroyed once that event is over.
    tile->hide();
    tile->disconnect(this);
    tile->deleteLater();
}

void ThumbnailStrip::LimparMiniaturas() {
    for (auto it = m_tiles.rbegin(); it != m_tiles.rend(); ++it)
        discard(*it);
    m_tiles.clear();
    m_byPath.clear();
    m_toRequest.clear();
    m_content->resize(0, 0);
}

namespace {
// Whether the catalogue's path `cataloguePath` (backslashes kept, the item's `caminho`) names the file at
// `path` (as diskPath gives it), without making a copy of either: the stretches between backslashes are
// compared as blocks.
bool namesFile(const QString& cataloguePath, const QString& path) {
    const qsizetype n = cataloguePath.size();
    if (path.size() != n)
        return false;
    const QChar* a = cataloguePath.constData();
    const QChar* b = path.constData();
    for (qsizetype i = 0;;) {
        const qsizetype slash = cataloguePath.indexOf(QLatin1Char('\\'), i);
        const qsizetype segmentEnd = slash < 0 ? n : slash;
        if (std::memcmp(a + i, b + i, size_t(segmentEnd - i) * sizeof(QChar)) != 0)
            return false;
        if (slash < 0)
            return true;
        if (b[slash] != QLatin1Char('/'))
            return false;
        i = slash + 1;
    }
}
} // namespace

void ThumbnailStrip::MontarMiniaturas() {
    // Tiles are matched to the entries by file: after one filing every other tile stays as it is.
    // Filing or removing one image leaves the files before and after it in the same order, so those
    // are matched in place; only the part between is matched through a table.
    const auto& items = m_catalogue.items();
    const size_t total = items.size(), oldCount = m_tiles.size();
    size_t head = 0;
    while (head < total && head < oldCount && namesFile(items[head].caminho, m_tiles[head]->path()))
        ++head;
    size_t tail = 0;
    while (tail < total - head && tail < oldCount - head &&
           namesFile(items[total - 1 - tail].caminho, m_tiles[oldCount - 1 - tail]->path()))
        ++tail;
    QMultiHash<QString, ThumbnailTile*> unused;
    unused.reserve(qsizetype(oldCount - head - tail));
    for (size_t i = head; i < oldCount - tail; ++i)
        unused.insert(m_tiles[i]->path(), m_tiles[i]);
    std::vector<ThumbnailTile*> tiles(m_tiles.begin(), m_tiles.begin() + qsizetype(head));
    tiles.reserve(total);
    std::vector<ThumbnailTile*> created;
    for (size_t i = head; i < total - tail; ++i) {
        const QString path = diskPath(items[i].caminho);
        ThumbnailTile* tile = nullptr;
        if (const auto it = unused.find(path); it != unused.end()) {
            tile = *it;
            unused.erase(it);
        } else {
            tile = createTile(int(i), path);
            created.push_back(tile);
        }
        tiles.push_back(tile);
    }
    tiles.insert(tiles.end(), m_tiles.end() - qsizetype(tail), m_tiles.end());
    for (ThumbnailTile* tile : std::as_const(unused)) {
        m_byPath.remove(tile->path(), tile);
        discard(tile);
    }
    m_tiles = std::move(tiles);
    const int selected = m_catalogue.IndiceImagemSelecionada();
    for (int i = 0; i < int(m_tiles.size()); ++i) {
        m_tiles[size_t(i)]->setIndex(i);
        m_tiles[size_t(i)]->setSelected(i == selected);
        m_tiles[size_t(i)]->setArchiveNote(m_archiveNotes.value(items[size_t(i)].nomeArmazenado));
    }
    layOut();
    for (ThumbnailTile* tile : created)
        tile->show();

    // The tiles in sight are asked for first; the others a slice per pass of the event loop. A kept
    // tile that shows its picture or its missing file is only looked at again: the loader answers it
    // again when its file changed on disk since (another workstation rewrote it). New tiles, and kept
    // ones still waiting or unreadable, are asked for in full.
    const auto [first, last] = inView();
    m_toRequest.clear();
    m_toRequest.reserve(qsizetype(m_tiles.size()));
    QStringList toRecheck;
    const auto ask = [&](int i) {
        ThumbnailTile* tile = m_tiles[size_t(i)];
        if (tile->state() == ThumbnailState::Ready || tile->state() == ThumbnailState::Missing)
            toRecheck.append(tile->path());
        else if (i >= first && i < last)
            m_source.request(tile->path(), kReducedSize);
        else
            m_toRequest.append(tile->path());
    };
    for (int i = first; i < last; ++i)
        ask(i);
    for (int i = 0; i < int(m_tiles.size()); ++i)
        if (i < first || i >= last)
            ask(i);
    m_source.recheck(toRecheck, kReducedSize);
    if (!m_toRequest.isEmpty())
        QMetaObject::invokeMethod(this, &ThumbnailStrip::requestRemaining, Qt::QueuedConnection);
}

void ThumbnailStrip::requestRemaining() {
    const qsizetype n = std::min<qsizetype>(kRequestsPerBatch, m_toRequest.size());
    for (qsizetype i = 0; i < n; ++i)
        m_source.request(m_toRequest.at(i), kReducedSize);
    m_toRequest.remove(0, n);
    if (!m_toRequest.isEmpty())
        QMetaObject::invokeMethod(this, &ThumbnailStrip::requestRemaining, Qt::QueuedConnection);
}

std::pair<int, int> ThumbnailStrip::inView() const {
    const int n = perRow();
    const int top = verticalScrollBar()->value();
    const int firstRow = std::max(0, (top - kTop) / kStepY);
    const int lastRow = std::max(0, (top + viewport()->height() - kTop) / kStepY);
    const int total = int(m_tiles.size());
    return {std::min(total, firstRow * n), std::min(total, (lastRow + 1) * n)};
}

void ThumbnailStrip::prioritizeInView() {
    // Scrolling sends many values in a row: the tiles in sight are looked at once they settle.
    if (m_prioritizeQueued)
        return;
    m_prioritizeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_prioritizeQueued = false;
            const auto [first, last] = inView();
            QStringList waiting;
            for (int i = first; i < last; ++i) {
                ThumbnailTile* tile = m_tiles[size_t(i)];
                if (tile->state() != ThumbnailState::Loading)
                    continue;
                // Not yet asked for: asked now (the later slice's request then finds it waiting).
                if (m_toRequest.contains(tile->path()))
                    m_source.request(tile->path(), kReducedSize);
                waiting.append(tile->path());
            }
            m_source.prioritize(waiting);
        },
        Qt::QueuedConnection);
}

void ThumbnailStrip::layOut() {
    int column = 0, row = 0, contentHeight = 0;
    for (ThumbnailTile* tile : m_tiles) {
        const QPoint place(kLeft + kStepX * column, kTop + kStepY * row);
        if (tile->pos() != place)
            tile->move(place);
        contentHeight = place.y() + tile->height();
        ++column;
        if (kLimit + kStepX * column > width()) {
            column = 0;
            ++row;
        }
    }
    m_content->resize(std::max(width(), kLimit), contentHeight);
}

int ThumbnailStrip::perRow() const {
    int n = 1;
    while (kLimit + kStepX * n <= width())
        ++n;
    return n;
}

void ThumbnailStrip::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The window is laid out (and maximised) after the strip was first built.
    layOut();
    prioritizeInView();
}

void ThumbnailStrip::showSelection(int index) {
    for (ThumbnailTile* tile : m_tiles)
        tile->setSelected(tile->index() == index);
}

void ThumbnailStrip::receive(const QString& path, ThumbnailState state, const QImage& picture) {
    const auto [first, tail] = m_byPath.equal_range(path);
    for (auto it = first; it != tail; ++it)
        (*it)->setPicture(state, picture);
}

void ThumbnailStrip::setArchiveNotes(QHash<QString, QString> notes) {
    m_archiveNotes = std::move(notes);
    const auto& items = m_catalogue.items();
    for (size_t i = 0; i < m_tiles.size() && i < items.size(); ++i)
        m_tiles[i]->setArchiveNote(m_archiveNotes.value(items[i].nomeArmazenado));
}

void ThumbnailStrip::setArchiveNote(const QString& storedName, const QString& note) {
    m_archiveNotes.insert(storedName, note);
    const auto& items = m_catalogue.items();
    for (size_t i = 0; i < m_tiles.size() && i < items.size(); ++i)
        if (items[i].nomeArmazenado == storedName)
            m_tiles[i]->setArchiveNote(note);
}

void ThumbnailStrip::openMenu(int index, const QPoint& globalPos) {
    m_menuIndex = index;
    m_menu->popup(globalPos);
}

bool ThumbnailStrip::eventFilter(QObject* watched, QEvent* event) {
    auto* tile = qobject_cast<ThumbnailTile*>(watched);
    if (tile && event->type() == QEvent::FocusIn)
        ensureWidgetVisible(tile, 0, 4);
    if (!tile || event->type() != QEvent::KeyPress)
        return QScrollArea::eventFilter(watched, event);
    int targetIndex = tile->index();
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
        --targetIndex;
        break;
    case Qt::Key_Right:
        ++targetIndex;
        break;
    case Qt::Key_Up:
        targetIndex -= perRow();
        break;
    case Qt::Key_Down:
        targetIndex += perRow();
        break;
    case Qt::Key_Home:
        targetIndex = 0;
        break;
    case Qt::Key_End:
        targetIndex = int(m_tiles.size()) - 1;
        break;
    default:
        return QScrollArea::eventFilter(watched, event);
    }
    if (targetIndex >= 0 && targetIndex < int(m_tiles.size()))
        m_tiles[size_t(targetIndex)]->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace sorvan::catalogue
