#pragma once

#include "platform/scanner/sanescanner.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace sorvan {
class Dialogs;
}

namespace sorvan::capture {

// The source selection: the scanners SANE found, by vendor, model and name.
class EscolhaScanner final : public QDialog {
    Q_OBJECT
public:
    EscolhaScanner(const std::vector<scanner::ScannerInfo>& scanners, QWidget* parent = nullptr);
    QListWidget* lista() const { return m_lista; }
    // The chosen scanner's index, -1 for none.
    int escolhido() const;

private:
    QListWidget* m_lista = nullptr;
};

// The scanner's options a person sets before scanning: mode (colour, grey), resolution, source
// (flatbed, feeder) and scan area when the scanner offers them, with a preview when it can give one.
// The values go to the scanner with aplicar().
class OpcoesScanner final : public QDialog {
    Q_OBJECT
public:
    // `digitalizar` scans one page with the values set (for the preview); it answers an empty picture
    // when the scan was cancelled or failed (and told the user).
    OpcoesScanner(scanner::Scanner& scanner, Dialogs& dialogs, std::function<QImage()> digitalizar,
                  QWidget* parent = nullptr);

    scanner::Scanner& scanner() const { return m_scanner; }
    QComboBox* modo() const { return m_modo; }
    QComboBox* resolucao() const { return m_resolucao; }
    QComboBox* source() const { return m_origem; }
    QPushButton* preVisualizar() const { return m_preVisualizar; }
    QLabel* preVisualizacao() const { return m_preVisualizacao; }
    QDoubleSpinBox* area(int i) const { return m_area[size_t(i)]; }

    // Sets the chosen values on the scanner. Throws scanner::ScannerError when it refuses one.
    void aplicar();

private:
    void preVisualizarClick();

    scanner::Scanner& m_scanner;
    Dialogs& m_dialogs;
    std::function<QImage()> m_digitalizar;
    QComboBox* m_modo = nullptr;
    QComboBox* m_resolucao = nullptr;
    QComboBox* m_origem = nullptr;
    std::array<QDoubleSpinBox*, 4> m_area{}; // tl-x, tl-y, br-x, br-y
    QPushButton* m_preVisualizar = nullptr;
    QLabel* m_preVisualizacao = nullptr;
};

// The progress of one scan, with its Cancel button; the scan runs on a thread of its own while the
// window keeps painting. Cancel asks the scanner to stop and waits for it a bounded time: a scanner
// that does not stop is left to its thread, which holds the scanner and the page until it comes back
// and then releases them; nothing it delivers afterwards is used.
class ProgressoDigitalizacao final : public QDialog {
    Q_OBJECT
public:
    explicit ProgressoDigitalizacao(QWidget* parent = nullptr);
    QPushButton* cancelar() const { return m_cancelar; }
    QProgressBar* barra() const { return m_barra; }
    // How long a cancelled scan may take to stop, in milliseconds.
    void setLimiteParada(int ms) { m_limiteParada = ms; }
    static int limiteParadaPadrao() { return 15000; }

    // Scans one page of `s` into `page`. Throws scanner::ScannerError as the scan does, and when
    // the scanner did not stop in time after a cancel.
    scanner::Scanner::Result digitalizar(const std::shared_ptr<scanner::Scanner>& s,
                                         const std::shared_ptr<scanner::PageSink>& page);

    void reject() override;

    static QString textoSemParada() {
        return QStringLiteral("O scanner não parou depois do cancelamento. Desligue-o e ligue-o de novo "
                              "antes de digitalizar outra vez.");
    }

private:
    QProgressBar* m_barra = nullptr;
    QPushButton* m_cancelar = nullptr;
    std::shared_ptr<scanner::Scanner> m_scanner;
    bool m_terminado = false;
    bool m_semParada = false;
    int m_limiteParada = limiteParadaPadrao();
};

} // namespace sorvan::capture
