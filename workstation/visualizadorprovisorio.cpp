/*
 * Shows one image file inside the editing page of a stacked widget, as a label stretched over that
 * page. Opening switches the stack to that page, decodes the file (downscaled when it is over
 * twice the label's size) and keeps the decoded image; each resize rescales that kept copy to fit.
 */
#include "workstation/visualizadorprovisorio.h"

#include <QImageReader>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace sorvan::workstation {

VisualizadorProvisorio::VisualizadorProvisorio(QStackedWidget* pgOperacoes, QWidget* tsEdicao)
    : QLabel(tsEdicao), m_pgOperacoes(pgOperacoes), m_tsEdicao(tsEdicao) {
    setObjectName(QStringLiteral("Xpress1"));
    setAccessibleName(QStringLiteral("Imagem em edição"));
    setAlignment(Qt::AlignCenter);
    setMinimumSize(1, 1);
    auto* layout = new QVBoxLayout(tsEdicao);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
}

void VisualizadorProvisorio::AbrirImagemNoEditor(const QString& caminho) {
    m_pgOperacoes->setCurrentWidget(m_tsEdicao);
    QImageReader leitor(caminho);
    leitor.setDecideFormatFromContent(true);
    // Only what the screen can show is decoded.
    const QSize original = leitor.size();
    // Example: a 400x300 label and a 4000x3000 image give a decode at 800x600, while an empty
    // label size, as before the first layout, decodes at full size.
    if (original.isValid() && !size().isEmpty() &&
        (original.width() > width() * 2 || original.height() > height() * 2))
        leitor.setScaledSize(original.scaled(size() * 2, Qt::KeepAspectRatio));
    m_imagem = leitor.read();
    if (m_imagem.isNull())
        setText(QStringLiteral("Não foi possível abrir %1.\r%2").arg(caminho, leitor.errorString()));
    ajustar();
}

void VisualizadorProvisorio::LimparEditor() {
    m_imagem = QImage();
    clear();
}

void VisualizadorProvisorio::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ajustar();
}

void VisualizadorProvisorio::ajustar() {
    if (m_imagem.isNull())
        return;
    setPixmap(QPixmap::fromImage(
        m_imagem.scaled(size().boundedTo(m_imagem.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace sorvan::workstation
