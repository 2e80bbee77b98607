#pragma once

#include "catalogue/filing/imagefiling.h"

#include <QObject>
#include <QString>
#include <vector>

namespace sorvan::catalogue {

class ExamSession;

// One image of the open exam, as the listing read it. Piece and order are kept as the text the
// listing gave: the legend and removal statements send them back unchanged.
struct ItemCatalogo {
    QString etapa;          // "A", "I", "C" or "R"
    QString peca;           // PECA
    QString ordem;          // the stage's order column; for reception its IMAGENS_ID
    QString legenda;        // DESCRICAO
    QString caminho;        // image root followed by the stored name, backslashes kept
    QString nomeArmazenado; // the stored name (IMAGEM), or the one computed for a row without it

    // The same image: stage, piece and order identify it in its table.
    bool mesmaImagem(const ItemCatalogo& o) const {
        return etapa == o.etapa && peca == o.peca && ordem == o.ordem;
    }
};

// The legend to store for `digitada` (the memo's text, with LF line breaks) over the stored legend
// `gravada`: the stored text itself when nothing changed, so a legend saved unchanged stays byte for
// byte; otherwise the typed text with the line breaks of the stored one (CR LF when it uses them).
QString legendaParaGravar(const QString& digitada, const QString& gravada);

// The stage's name as the selected-image panel shows it.
QString nomeEtapa(const QString& etapa);

// What the catalogue needs of the editing view; the editing page implements it.
class ImageEditorService {
public:
    virtual ~ImageEditorService() = default;
    // Opens an image file (a path of the file system) in the editing view. The editing side also
    // offers the image's annotation file, when one exists (see perguntarAbrirAnotacao).
    virtual void AbrirImagemNoEditor(const QString& caminho) = 0;
    // The exam was closed: the view shows no file and holds no annotations.
    virtual void LimparEditor() = 0;
};

// The annotation question of the editing view, for its implementation of AbrirImagemNoEditor: when
// the companion file (the image's name followed by ".tif") exists, asks "Há anotação para essa
// imagem. Deseja abri-la?" and returns whether to load it.
bool perguntarAbrirAnotacao(Dialogs& dialogs, const QString& caminho);

// The catalogue of the open exam: its images from the four stage tables, the selected one, and
// what is done to one image (legend, removal). It is always rebuilt from the database, never
// patched. No widgets: the strip and the selected-image panel show it.
class ExamCatalogue : public QObject {
    Q_OBJECT
public:
    explicit ExamCatalogue(ExamSession& session, QObject* parent = nullptr);

    void setEditor(ImageEditorService* editor) { m_editor = editor; }
    // Owner of the messages the catalogue shows (the main window).
    void setJanela(QWidget* janela) { m_janela = janela; }

    const std::vector<ItemCatalogo>& itens() const { return m_itens; }

    // Fills the catalogue with the exam's images: macroscopy, microscopy, conclusion, reception; by
    // piece and order within each stage. A row without a stored name gets the name it would receive
    // if filed now (in this month's folder, which is created).
    void CarregarImagensExame(const QString& exame);
    // Rebuilds the catalogue for the open exam. The selection stays on the same image, or is cleared
    // when that image is gone: it never points at another image. When the listing fails (the
    // database out of reach) the catalogue, the strip and the selection stay as they were, so nothing
    // the user selected or typed is lost; the error goes on to the caller.
    void AtualizarCatalogo();
    // Empties the catalogue (the exam was closed) and clears the selection.
    void limpar();

    // Index of the selected entry, -1 for none.
    int IndiceImagemSelecionada() const { return m_selecionada; }
    const ItemCatalogo* itemSelecionado() const;
    // Selects entry `indice` and opens it in the editing view; a missing file is reported instead.
    void selecionar(int indice);
    void limparSelecao();

    // "Salvar": stores `legenda` for the selected image, then rebuilds. Nothing without an exam or
    // a selection (and then the database is not touched). Line breaks take the form of the stored
    // legend (the laboratory's other programs write CR LF), so a legend saved unchanged stays byte for
    // byte what it was. A legend with a character the database cannot hold (its character set is
    // Windows-1252) is refused with a message naming the character; the memo keeps its text.
    void SalvarLegenda(const QString& legenda);
    // "Excluir imagem do exame" on entry `indice`: asks, removes the row and then the file with its
    // annotation file, rebuilds. When the row cannot be removed the files are kept. When another row
    // of any stage still registers the same stored name, the file and its annotation file are kept
    // too, and the user is told why.
    void ExcluirImagem(int indice);

    // For tests and a clock-free setting of "today" (rows without a stored name).
    void setHoje(Today hoje) { m_hoje = std::move(hoje); }

signals:
    // The list was rebuilt or emptied: the strip is rebuilt (LimparMiniaturas, MontarMiniaturas).
    void recarregado();
    // Another image, or none (-1), is selected; the panel shows its data. A rebuild that keeps the
    // same image selected does not emit it, even when the image's index moved.
    void selecaoAlterada(int indice);

private:
    void definirSelecao(int indice);
    std::vector<ItemCatalogo> carregar(const QString& exame);
    // Whether no row registers the item's stored name any more; tells the user when the file stays.
    bool arquivoLivre(const ItemCatalogo& item);

    ExamSession& m_session;
    Dialogs& m_dialogs;
    ImageEditorService* m_editor = nullptr;
    QWidget* m_janela = nullptr;
    Today m_hoje;
    std::vector<ItemCatalogo> m_itens;
    int m_selecionada = -1;
};

} // namespace sorvan::catalogue
