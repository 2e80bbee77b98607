#pragma once

#include "capture/capturemethod.h"
#include "capture/handbackfolder.h"
#include "data/settings/velmosettings.h"

#include <QObject>
#include <array>

namespace sorvan {
class Dialogs;
}

namespace sorvan::capture {

class SequentialCapture;

// The capture flow the methods share: activating a method (buVelmoCapturaClick from the exam page,
// JvXPButton7Click from the file browser), remembering it as "Metodo", and taking one picture
// (buCapturaCapturarClick) into the exam through the hand-back folder or into the browsed folder.
class CaptureController : public QObject {
    Q_OBJECT
public:
    CaptureController(CaptureHost& host, Dialogs& dialogs, data::VelmoSettings settings,
                      HandBackFolder retorno, SequentialCapture& sequencial, QObject* parent = nullptr);

    // The method of list index `indice`; null leaves the index without a method.
    void setMetodo(int indice, CaptureMethod* metodo);
    CaptureMethod* metodo(int indice) const;
    // The file browser's folder, for captures from the "Arquivos" page; null while there is none.
    void setBrowsedFolder(BrowsedFolder* pasta) { m_pasta = pasta; }

    // Activates the method selected in the exam page's list; nothing while no exam is open.
    void buVelmoCapturaClick();
    // Activates method `indiceArquivos` of the file browser's list (-1: none), with or without an
    // exam; remembers the exam page's method all the same.
    void JvXPButton7Click(int indiceArquivos);
    // Takes one picture with the method of the page shown. A press while a picture is being filed
    // is ignored.
    void buCapturaCapturarClick();
    bool capturando() const { return m_capturando; }

    // The caption of the capture button on tsCaptura for the navigation pane's page now.
    QString legendaCaptura() const;

    const HandBackFolder& retorno() const { return m_retorno; }

    static QString textoEscolhaMetodo() { return QStringLiteral("Escolha um método de captura."); }
    static QString textoNaoCapturou() { return QStringLiteral("Não foi possível capturar a imagem."); }

signals:
    // A capture started or ended (the pages disable their capture buttons meanwhile).
    void capturandoAlterado(bool capturando);

private:
    void ativar(int indice, bool doExame);
    CaptureMethod* metodoDaPagina() const;
    void capturarParaExame(CaptureMethod& metodo);
    void capturarParaPasta(CaptureMethod& metodo);

    CaptureHost& m_host;
    Dialogs& m_dialogs;
    data::VelmoSettings m_settings;
    HandBackFolder m_retorno;
    SequentialCapture& m_sequencial;
    BrowsedFolder* m_pasta = nullptr;
    std::array<CaptureMethod*, kQuantidadeMetodos> m_metodos{};
    int m_ativo = -1;
    bool m_capturando = false;
};

} // namespace sorvan::capture
