#pragma once

#include "capture/capturemethod.h"

#include <QImage>
#include <QWidget>

class QPushButton;

namespace sorvan {
class Dialogs;
}

namespace sorvan::capture {

class ProgressoDigitalizacao;

// The picture box of the scanner page: the last scanned page, scaled to fit, proportions kept.
class ImagemDigitalizada final : public QWidget {
    Q_OBJECT
public:
    explicit ImagemDigitalizada(QWidget* parent = nullptr);
    void setImagem(const QImage& imagem);
    const QImage& imagem() const { return m_imagem; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_imagem;
};

// The content of tsTwain ("Método 4"): the last scanned page (ImageHolder) and the button that picks a
// scanner, lets the person set its options and scans one page into the open exam (GoAcquire).
class ScannerPage final : public QWidget {
    Q_OBJECT
public:
    ScannerPage(CaptureHost& host, Dialogs& dialogs, const QString& programFolder, QWidget* parent = nullptr);

    ImagemDigitalizada* ImageHolder() const { return m_imageHolder; }
    QPushButton* GoAcquire() const { return m_goAcquire; }
    // Program folder + "captura.jpg": the scanned page handed to filing.
    QString arquivoCaptura() const;

    void GoAcquireClick();

    static QString textoSemSane() { return QStringLiteral("SANE não instalado"); }
    static QString textoSemScanner() { return QStringLiteral("Nenhum scanner encontrado."); }

signals:
    // A scan is about to run, with its progress window (tests reach its Cancel button here).
    void digitalizacaoIniciada(ProgressoDigitalizacao* progresso);

private:
    CaptureHost& m_host;
    Dialogs& m_dialogs;
    QString m_programFolder;
    ImagemDigitalizada* m_imageHolder = nullptr;
    QPushButton* m_goAcquire = nullptr;
    bool m_ocupado = false;
};

// "Método 4": the scanner page; every picture goes into the open exam through GoAcquire.
class MetodoScanner final : public CaptureMethod {
public:
    MetodoScanner(QWidget* tsTwain, ScannerPage& page, CaptureHost& host)
        : m_tsTwain(tsTwain), m_pagina(page), m_host(host) {}
    ScannerPage& paginaTwain() const { return m_pagina; }
    QWidget* page() const override { return m_tsTwain; }
    bool activate() override;
    bool captureForExam(const HandBackFolder&) override { return false; }
    bool captureToFile(const HandBackFolder&, const QString&) override { return false; }
    bool canCapture() const override { return false; }

private:
    QWidget* m_tsTwain;
    ScannerPage& m_pagina;
    CaptureHost& m_host;
};

} // namespace sorvan::capture
