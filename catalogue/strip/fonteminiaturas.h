#pragma once

#include <QCache>
#include <QDateTime>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

namespace sorvan::catalogue {

// What a thumbnail shows of its file.
enum class EstadoMiniatura { Carregando, Pronta, Ausente, Ilegivel };

// Where the strip gets its reduced pictures. Requests return at once; the pictures arrive by signal.
class FonteMiniaturas : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Asks for the picture at `caminho` (a file-system path) reduced to fit `tamanho`.
    virtual void pedir(const QString& caminho, QSize tamanho) = 0;

signals:
    // `imagem` is null unless `estado` is Pronta.
    void miniaturaPronta(const QString& caminho, sorvan::catalogue::EstadoMiniatura estado,
                         const QImage& imagem);
};

// Decodes reduced copies on a thread pool and keeps them by path, file size, modification time and
// requested size, so rebuilding the strip after one filing decodes one picture, not all of them.
// The user-interface thread only looks at the file's size and time.
class CarregadorMiniaturas : public FonteMiniaturas {
    Q_OBJECT
public:
    explicit CarregadorMiniaturas(QObject* parent = nullptr);
    ~CarregadorMiniaturas() override;

    void pedir(const QString& caminho, QSize tamanho) override;

    // How many pictures were decoded since creation (to see that the cache does its work).
    int decodificacoes() const { return m_decodificacoes; }
    // Whether a decode is still running.
    bool ocupado() const { return !m_pendentes.isEmpty(); }

private:
    struct Resultado {
        QString chave;
        QString caminho;
        QImage imagem;
    };
    void concluir(const Resultado& r);

    QThreadPool m_pool;
    QCache<QString, QImage> m_cache;
    QHash<QString, QString> m_pendentes; // key -> path, while its decode runs
    QHash<QString, QString> m_atual;     // path -> key of its latest request (empty: missing)
    int m_decodificacoes = 0;
};

} // namespace sorvan::catalogue

Q_DECLARE_METATYPE(sorvan::catalogue::EstadoMiniatura)
