#pragma once

#include "catalogue/model/catalogo.h"

#include <QLabel>

class QStackedWidget;

namespace sorvan::workstation {

// Shows the selected picture, fitted, on the editing page until the editing view with its
// annotation layer takes its place (it implements the same ImageEditorService).
class VisualizadorProvisorio : public QLabel, public catalogue::ImageEditorService {
    Q_OBJECT
public:
    VisualizadorProvisorio(QStackedWidget* pgOperacoes, QWidget* tsEdicao);

    void AbrirImagemNoEditor(const QString& caminho) override;
    void LimparEditor() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ajustar();

    QStackedWidget* m_pgOperacoes;
    QWidget* m_tsEdicao;
    QImage m_imagem;
};

} // namespace sorvan::workstation
