#include "capture/capturecontroller.h"

#include "capture/sequentialcapture.h"
#include "catalogue/filing/messages.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sorvan::capture {

namespace {

// The busy cursor for the length of one handler.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

QStringList textosMetodos(int quantidade) {
    QStringList textos;
    for (int i = 1; i <= quantidade; ++i)
        textos.append(QStringLiteral("Método %1").arg(i));
    return textos;
}

CaptureController::CaptureController(CaptureHost& host, Dialogs& dialogs, data::VelmoSettings settings,
                                     HandBackFolder retorno, SequentialCapture& sequencial, QObject* parent)
    : QObject(parent), m_host(host), m_dialogs(dialogs), m_settings(std::move(settings)),
      m_retorno(std::move(retorno)), m_sequencial(sequencial) {}

void CaptureController::setMetodo(int indice, CaptureMethod* metodo) {
    if (indice >= 0 && indice < kQuantidadeMetodos)
        m_metodos[size_t(indice)] = metodo;
}

CaptureMethod* CaptureController::metodo(int indice) const {
    return indice >= 0 && indice < kQuantidadeMetodos ? m_metodos[size_t(indice)] : nullptr;
}

void CaptureController::buVelmoCapturaClick() {
    ativar(m_host.metodoExame(), true);
}

void CaptureController::JvXPButton7Click(int indiceArquivos) {
    // The file browser offers methods 1 to 3 only.
    ativar(indiceArquivos >= 0 && indiceArquivos <= kMetodoJanelaCaptura ? indiceArquivos : -1, false);
}

void CaptureController::ativar(int indice, bool doExame) {
    const BusyCursor busy;
    m_host.setIndiceImagemSelecionada(-1);
    if (doExame && !m_host.exameAberto())
        return;
    if (CaptureMethod* metodo = this->metodo(indice)) {
        if (!metodo->ativar())
            return; // refused and said why; not remembered
        m_ativo = indice;
    } else {
        m_dialogs.notice(m_host.janela(), textoEscolhaMetodo());
    }
    // Always the exam page's choice, also when the file browser's list activated the method.
    m_settings.setMetodo(m_host.metodoExame());
}

CaptureMethod* CaptureController::metodoDaPagina() const {
    QWidget* pagina = m_host.paginaAtual();
    if (CaptureMethod* ativo = metodo(m_ativo); ativo && ativo->pagina() == pagina)
        return ativo;
    for (CaptureMethod* m : m_metodos)
        if (m && m->pagina() && m->pagina() == pagina)
            return m;
    return nullptr;
}

QString CaptureController::legendaCaptura() const {
    return m_host.contextoExame() ? QStringLiteral("Capturar para exame")
                                  : QStringLiteral("Capturar para pasta");
}

void CaptureController::buCapturaCapturarClick() {
    // The filing dialogs run their own event loops: a second press meanwhile must not start a
    // second capture into the same hand-back file.
    if (m_capturando)
        return;
    CaptureMethod* metodo = metodoDaPagina();
    if (!metodo)
        return;
    m_capturando = true;
    emit capturandoAlterado(true);
    try {
        m_retorno.apagarCapturas();
        if (m_host.contextoExame())
            capturarParaExame(*metodo);
        else
            capturarParaPasta(*metodo);
    } catch (...) {
        m_capturando = false;
        emit capturandoAlterado(false);
        throw;
    }
    m_capturando = false;
    emit capturandoAlterado(false);
}

void CaptureController::capturarParaExame(CaptureMethod& metodo) {
    m_retorno.criarCapturadas();
    bool capturou = false;
    QString motivo;
    try {
        capturou = metodo.capturarParaExame(m_retorno) && QFile::exists(m_retorno.capturadasJpg());
    } catch (const Error& e) {
        motivo = e.message(); // a lost device, a name the system refuses: said after the message
    }
    if (!capturou)
        m_dialogs.notice(m_host.janela(), motivo.isEmpty() ? textoNaoCapturou()
                                                           : textoNaoCapturou() + QLatin1Char('\r') + motivo);
    else
        m_host.InserirImagemEmExame(m_retorno.capturadasJpg());
    buVelmoCapturaClick();
    if (m_sequencial.ativa())
        m_sequencial.proporDepoisDaCaptura();
}

void CaptureController::capturarParaPasta(CaptureMethod& metodo) {
    const QString pasta = m_pasta ? m_pasta->currentFolder() : QString();
    const QString inicial =
        QDir(pasta.isEmpty() ? QDir::homePath() : pasta).filePath(QStringLiteral("captura.jpg"));
    QString escolhido =
        m_dialogs.savePicture(m_host.janela(), QStringLiteral("Salvar imagem capturada"), inicial,
                              QStringLiteral("Imagens JPEG (*.jpg);;Todas as imagens (*.jpg *.jpeg "
                                             "*.png *.bmp *.tif)"));
    if (!escolhido.isEmpty()) {
        if (QFileInfo(escolhido).suffix().isEmpty())
            escolhido += QStringLiteral(".jpg"); // the dialog's default extension
        try {
            if (!metodo.capturarParaArquivo(m_retorno, escolhido))
                m_dialogs.notice(m_host.janela(), textoNaoCapturou());
        } catch (const Error& e) {
            m_dialogs.error(m_host.janela(), catalogue::notInsertedText(e.message()));
        }
    }
    if (m_pasta)
        m_pasta->refresh();
}

} // namespace sorvan::capture
