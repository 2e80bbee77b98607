#include "catalogue/strip/fonteminiaturas.h"

#include "platform/error.h"
#include "platform/imaging/imageio.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace sorvan::catalogue {

namespace {

// Reduced copies kept in memory, in bytes: a few hundred 120-pixel tiles.
constexpr int kTamanhoCache = 48 * 1024 * 1024;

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

CarregadorMiniaturas::CarregadorMiniaturas(QObject* parent) : FonteMiniaturas(parent) {
    qRegisterMetaType<EstadoMiniatura>();
    m_cache.setMaxCost(kTamanhoCache);
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

CarregadorMiniaturas::~CarregadorMiniaturas() {
    m_pool.clear();
    m_pool.waitForDone();
}

void CarregadorMiniaturas::pedir(const QString& caminho, QSize tamanho) {
    const QFileInfo info(caminho);
    if (!info.isFile()) {
        m_atual.insert(caminho, QString());
        // Told later, like every answer, so the asker is ready for it.
        QMetaObject::invokeMethod(
            this, [this, caminho] { emit miniaturaPronta(caminho, EstadoMiniatura::Ausente, {}); },
            Qt::QueuedConnection);
        return;
    }
    const QString chave = QStringLiteral("%1|%2|%3|%4x%5")
                              .arg(info.absoluteFilePath())
                              .arg(info.size())
                              .arg(info.lastModified().toMSecsSinceEpoch())
                              .arg(tamanho.width())
                              .arg(tamanho.height());
    m_atual.insert(caminho, chave);
    if (const QImage* pronta = m_cache.object(chave)) {
        const QImage copia = *pronta;
        QMetaObject::invokeMethod(
            this, [this, caminho, copia] { emit miniaturaPronta(caminho, EstadoMiniatura::Pronta, copia); },
            Qt::QueuedConnection);
        return;
    }
    if (m_pendentes.contains(chave))
        return; // its answer serves this request too
    m_pendentes.insert(chave, caminho);
    ++m_decodificacoes;
    auto* observador = new QFutureWatcher<Resultado>(this);
    connect(observador, &QFutureWatcher<Resultado>::finished, this, [this, observador] {
        concluir(observador->result());
        observador->deleteLater();
    });
    observador->setFuture(QtConcurrent::run(&m_pool, [chave, caminho, tamanho] {
        return Resultado{chave, caminho, decodificarReduzida(caminho, tamanho)};
    }));
}

void CarregadorMiniaturas::concluir(const Resultado& r) {
    m_pendentes.remove(r.chave);
    if (!r.imagem.isNull())
        m_cache.insert(r.chave, new QImage(r.imagem),
                       int(std::min<qsizetype>(r.imagem.sizeInBytes(), kTamanhoCache)));
    // The file changed or went away while it was decoded: a later request has the answer.
    if (m_atual.value(r.caminho) != r.chave)
        return;
    if (r.imagem.isNull()) {
        emit miniaturaPronta(r.caminho, EstadoMiniatura::Ilegivel, {});
        return;
    }
    emit miniaturaPronta(r.caminho, EstadoMiniatura::Pronta, r.imagem);
}

} // namespace sorvan::catalogue
