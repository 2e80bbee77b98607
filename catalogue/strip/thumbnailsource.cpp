#include "catalogue/strip/thumbnailsource.h"

#include "platform/error.h"
#include "platform/imaging/imageio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qplatformdefs.h>

namespace sorvan::catalogue {

namespace {

// Reduced copies kept in memory, in bytes: about 2,400 strip tiles of 114 pixels. The tiles show the
// same shared pictures, so an exam's strip costs its thumbnails once.
constexpr int kTamanhoCache = 128 * 1024 * 1024;

// Decodes at reduced scale where the format allows it (JPEG does), so a large photo never exists
// whole in memory. A file the editor would refuse (damaged, truncated) gives a null picture: the tile
// is marked unreadable, never shown as a picture that cannot be opened.
QImage decodificarReduzida(const QString& caminho, QSize tamanho) {
    try {
        return loadPictureReduced(caminho, tamanho);
    } catch (const Error&) {
        return {};
    }
}

} // namespace

ThumbnailLoader::ThumbnailLoader(QObject* parent) : ThumbnailSource(parent) {
    qRegisterMetaType<ThumbnailState>();
    m_cache.setMaxCost(kTamanhoCache);
    // Every core decodes: the user-interface thread only stats files and takes finished pictures,
    // one short event per picture.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

ThumbnailLoader::~ThumbnailLoader() {
    {
        QMutexLocker lock(&m_queue.mutex);
        m_queue.encerrando = true;
        m_queue.pedidos.clear();
    }
    // Answers a worker posts meanwhile die with this object.
    m_pool.waitForDone();
}

void ThumbnailLoader::request(const QString& caminho, QSize tamanho) {
    // One stat, read raw: a rebuild of the strip asks again for every tile, and this is all the
    // user-interface thread does for a picture it already holds.
    const QString absoluto = QDir::isAbsolutePath(caminho) ? caminho : QFileInfo(caminho).absoluteFilePath();
    QT_STATBUF estado;
    if (QT_STAT(QFile::encodeName(absoluto).constData(), &estado) != 0 || !S_ISREG(estado.st_mode)) {
        m_latest.insert(caminho, QString());
        // Told later, like every answer, so the asker is ready for it.
        responderDepois({caminho, ThumbnailState::Missing, {}});
        return;
    }
    const QString chave = absoluto + QLatin1Char('|') + QString::number(qint64(estado.st_size)) +
                          QLatin1Char('|') + QString::number(qint64(estado.st_mtim.tv_sec)) +
                          QLatin1Char('.') + QString::number(qint64(estado.st_mtim.tv_nsec)) +
                          QLatin1Char('|') + QString::number(tamanho.width()) + QLatin1Char('x') +
                          QString::number(tamanho.height());
    m_latest.insert(caminho, chave);
    if (const QImage* pronta = m_cache.object(chave)) {
        responderDepois({caminho, ThumbnailState::Ready, *pronta});
        return;
    }
    if (m_pending.contains(chave))
        return; // its answer serves this request too
    m_pending.insert(chave, caminho);
    ++m_decodeCount;
    QMutexLocker lock(&m_queue.mutex);
    m_queue.pedidos.push_back({chave, caminho, tamanho});
    if (m_queue.trabalhadores < m_pool.maxThreadCount()) {
        ++m_queue.trabalhadores;
        m_pool.start([this] { trabalhar(); });
    }
}

void ThumbnailLoader::prioritize(const QStringList& caminhos) {
    if (caminhos.isEmpty())
        return;
    const QSet<QString> primeiro(caminhos.begin(), caminhos.end());
    QMutexLocker lock(&m_queue.mutex);
    std::stable_partition(m_queue.pedidos.begin(), m_queue.pedidos.end(),
                          [&](const Pedido& p) { return primeiro.contains(p.caminho); });
}

void ThumbnailLoader::trabalhar() {
    // Runs on a worker thread: takes requests from the front until none is left.
    for (;;) {
        Pedido pedido;
        {
            QMutexLocker lock(&m_queue.mutex);
            if (m_queue.encerrando || m_queue.pedidos.empty()) {
                --m_queue.trabalhadores;
                return;
            }
            pedido = std::move(m_queue.pedidos.front());
            m_queue.pedidos.pop_front();
        }
        Resultado r{pedido.chave, pedido.caminho, decodificarReduzida(pedido.caminho, pedido.tamanho)};
        QMetaObject::invokeMethod(
            this, [this, r = std::move(r)] { concluir(r); }, Qt::QueuedConnection);
    }
}

void ThumbnailLoader::concluir(const Resultado& r) {
    m_pending.remove(r.chave);
    if (!r.imagem.isNull())
        m_cache.insert(r.chave, new QImage(r.imagem),
                       int(std::min<qsizetype>(r.imagem.sizeInBytes(), kTamanhoCache)));
    // The file changed or went away while it was decoded: a later request has the answer.
    if (m_latest.value(r.caminho) != r.chave)
        return;
    if (r.imagem.isNull()) {
        emit thumbnailReady(r.caminho, ThumbnailState::Unreadable, {});
        return;
    }
    emit thumbnailReady(r.caminho, ThumbnailState::Ready, r.imagem);
}

void ThumbnailLoader::responderDepois(Resposta resposta) {
    // Answers found at once (cache, missing file) go out together in one event, however many a
    // rebuild of the strip asks for.
    if (m_immediate.empty())
        QMetaObject::invokeMethod(this, &ThumbnailLoader::responderImediatas, Qt::QueuedConnection);
    m_immediate.push_back(std::move(resposta));
}

void ThumbnailLoader::responderImediatas() {
    const std::vector<Resposta> respostas = std::exchange(m_immediate, {});
    for (const Resposta& r : respostas) {
        // A later request for the same path may have a different answer on its way.
        const QString& atual = m_latest.value(r.caminho);
        if (r.estado == ThumbnailState::Missing ? !atual.isEmpty() : m_pending.contains(atual))
            continue;
        emit thumbnailReady(r.caminho, r.estado, r.imagem);
    }
}

} // namespace sorvan::catalogue
