#include "capture/sequentialcapture.h"

#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QSpinBox>

namespace sorvan::capture {

SequentialCapture::SequentialCapture(CaptureHost& host, Dialogs& dialogs, data::UserStore store,
                                     QObject* parent)
    : QObject(parent), m_host(host), m_dialogs(dialogs), m_store(std::move(store)) {}

void SequentialCapture::criarControles(QWidget* parent, const QString& nomeCaixa,
                                       const QString& nomeQuantidade, QCheckBox*& caixa,
                                       QSpinBox*& quantidade) {
    caixa = new QCheckBox(QStringLiteral("Mudar auto para o próx. exam. em:"), parent);
    caixa->setObjectName(nomeCaixa);
    caixa->setAccessibleName(QStringLiteral("Mudar automaticamente para o próximo exame"));
    quantidade = new QSpinBox(parent);
    quantidade->setObjectName(nomeQuantidade);
    quantidade->setAccessibleName(QStringLiteral("Imagens por exame antes de mudar"));
    quantidade->setRange(1, 10);
    quantidade->setValue(m_quantidades.isEmpty() ? 1 : m_quantidades.first()->value());
    caixa->setChecked(ativa());
    m_caixas.append(caixa);
    m_quantidades.append(quantidade);
    connect(caixa, &QCheckBox::toggled, this, &SequentialCapture::definirAtiva);
    connect(quantidade, &QSpinBox::valueChanged, this, &SequentialCapture::definirQuantidade);
}

bool SequentialCapture::ativa() const {
    return !m_caixas.isEmpty() && m_caixas.first()->isChecked();
}

int SequentialCapture::quantidade() const {
    return m_quantidades.isEmpty() ? 1 : m_quantidades.first()->value();
}

void SequentialCapture::definirAtiva(bool ativa) {
    for (QCheckBox* c : m_caixas) {
        const QSignalBlocker block(c);
        c->setChecked(ativa);
    }
}

void SequentialCapture::definirQuantidade(int valor) {
    for (QSpinBox* q : m_quantidades) {
        const QSignalBlocker block(q);
        q->setValue(valor);
    }
    try {
        m_store.setImQtdCapSeq(valor);
    } catch (const Error& e) {
        m_dialogs.error(m_host.janela(), e.message());
    }
}

void SequentialCapture::carregarQuantidade() {
    std::optional<qint32> valor;
    try {
        valor = m_store.imQtdCapSeq();
    } catch (const Error&) {
        return; // a value of another type: the controls stay as they are
    }
    if (valor && !m_quantidades.isEmpty())
        m_quantidades.first()->setValue(*valor); // the spin edit keeps it within 1 to 10
}

bool SequentialCapture::ProporProximoExame(QString& numExame) {
    if (m_host.quantidadeImagens() < quantidade())
        return false;
    const QStringList exames = m_host.examesAbertos();
    const QString aberto = m_host.numExame();
    // The exam after `numExame` in the list; an exam not in the list counts as the first row, so
    // the second is proposed. The open exam itself is never proposed again.
    const qsizetype atual = exames.indexOf(numExame);
    qsizetype proxima = atual < 0 ? std::min<qsizetype>(1, exames.size() - 1) : atual + 1;
    while (proxima >= 0 && proxima < exames.size() && exames[proxima] == aberto)
        ++proxima;
    if (proxima < 0 || proxima >= exames.size()) {
        m_dialogs.notice(m_host.janela(), textoSemProximo());
        return false;
    }
    numExame = exames[proxima];
    const auto resposta =
        m_dialogs.message(m_host.janela(), QMessageBox::Question, QStringLiteral("Captura em sequência"),
                          QStringLiteral("O próximo exame a ter imagem capturada é o:\r%1?").arg(numExame),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (resposta == QMessageBox::Yes) {
        m_host.trocarExame(numExame);
        return false;
    }
    return resposta == QMessageBox::No;
}

void SequentialCapture::proporDepoisDaCaptura() {
    QString numero = m_host.numExame();
    while (ProporProximoExame(numero)) {
    }
}

} // namespace sorvan::capture
