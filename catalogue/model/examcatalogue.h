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

    // The same image: stage, piece and order identify its row, and the stored name its picture. Another
    // workstation may remove A-1-3 and file a new A-1-3 under another month's folder: that is another
    // picture, and nothing chosen or typed for the old one may pass to it.
    bool sameImage(const ItemCatalogo& o) const {
        return etapa == o.etapa && peca == o.peca && ordem == o.ordem && nomeArmazenado == o.nomeArmazenado;
    }
};

// The legend to store for `typed` (the memo's text, with LF line breaks) over the stored legend
// `stored`: the stored text itself when nothing changed, so a legend saved unchanged stays byte for
// byte; otherwise the typed text with CR LF line breaks, as the laboratory's other programs write
// them, unless the stored legend uses bare LF only.
QString legendToStore(const QString& typed, const QString& stored);

// The stage's name as the selected-image panel shows it.
QString stageName(const QString& stage);

// What the catalogue needs of the editing view; the editing page implements it.
class ImageEditorService {
public:
    virtual ~ImageEditorService() = default;
    // Opens an image file (a path of the file system) in the editing view. The editing side also
    // offers the image's annotation file, when one exists (see askOpenAnnotation).
    virtual void AbrirImagemNoEditor(const QString& path) = 0;
    // The exam was closed, or the image it shows left the exam: the view shows no file and holds no
    // annotations.
    virtual void LimparEditor() = 0;
    // The file the view shows (a path of the file system), empty when none.
    virtual QString shownFile() const = 0;
};

// The annotation question of the editing view, for its implementation of AbrirImagemNoEditor: when
// the companion file (the image's name followed by ".tif") exists, asks "Há anotação para essa
// imagem. Deseja abri-la?" and returns whether to load it.
bool askOpenAnnotation(Dialogs& dialogs, const QString& path);

// The catalogue of the open exam: its images from the four stage tables, the selected one, and
// what is done to one image (legend, removal). It is always rebuilt from the database, never
// patched. No widgets: the strip and the selected-image panel show it.
class ExamCatalogue : public QObject {
    Q_OBJECT
public:
    explicit ExamCatalogue(ExamSession& session, QObject* parent = nullptr);

    void setEditor(ImageEditorService* editor) { m_editor = editor; }
    // Owner of the messages the catalogue shows (the main window).
    void setWindow(QWidget* window) { m_window = window; }

    const std::vector<ItemCatalogo>& items() const { return m_items; }
    // NUMEXAME of the open exam; empty when none is open.
    QString examNumber() const;
    // What the exam's image rows looked like when the catalogue was last read (imageFingerprint, read
    // just before the listings, in their transaction): a later reading that differs means another
    // workstation added or removed rows since. Empty before the first reading and after clear().
    const QVariant& fingerprint() const { return m_fingerprint; }

    // Fills the catalogue with the exam's images: macroscopy, microscopy, conclusion, reception; by
    // piece and order within each stage. A row without a stored name gets the name it would receive
    // if filed now (in this month's folder, which is created).
    void CarregarImagensExame(const QString& exam);
    // Rebuilds the catalogue for the open exam. The selection stays on the same image, or is cleared
    // when that image is gone: it never points at another image. When the listing fails (the
    // database out of reach) the catalogue, the strip and the selection stay as they were, so nothing
    // the user selected or typed is lost; the error goes on to the caller.
    void AtualizarCatalogo();
    // Empties the catalogue (the exam was closed) and clears the selection.
    void clear();

    // Index of the selected entry, -1 for none.
    int IndiceImagemSelecionada() const { return m_selected; }
    const ItemCatalogo* selectedItem() const;
    // Selects entry `index` and opens it in the editing view; a missing file is reported instead.
    void select(int index);
    void clearSelection();

    // "Salvar": stores `legend` for the selected image, then rebuilds. Nothing without an exam or
    // a selection (and then the database is not touched). Line breaks are CR LF, as the laboratory's
    // other programs write them, or bare LF where the stored legend uses only those (legendToStore); a
    // legend saved unchanged stays byte for byte what it was. A legend with a character the database cannot
    // hold (its character set is Windows-1252) is refused with a message naming the character; the memo keeps
    // its text.
    void saveLegend(const QString& legend);
    // "Excluir imagem do exame" on entry `index`: asks, removes the row and then the file with its
    // annotation file, rebuilds. When the row cannot be removed the files are kept. When another row
    // of any stage still registers the same stored name, the file and its annotation file are kept
    // too, and the user is told why. Once the row is gone, an editing view that shows the image is
    // cleared: the next filing of that stage and piece may take the same name, and a "Salvar" of the
    // removed picture would then write over the new one.
    void removeImage(int index);

    // For tests and a clock-free setting of "today" (rows without a stored name).
    void setToday(Today today) { m_today = std::move(today); }

signals:
    // The list was rebuilt or emptied: the strip is rebuilt (LimparMiniaturas, MontarMiniaturas).
    void reloaded();
    // Another image, or none (-1), is selected; the panel shows its data. A rebuild that keeps the
    // same image selected does not emit it, even when the image's index moved.
    void selectionChanged(int index);

private:
    void setSelection(int index);
    std::vector<ItemCatalogo> load(const QString& exam, QVariant* fingerprint);
    // Whether no row registers the item's stored name any more; tells the user when the file stays.
    bool fileUnused(const ItemCatalogo& item);

    ExamSession& m_session;
    Dialogs& m_dialogs;
    ImageEditorService* m_editor = nullptr;
    QWidget* m_window = nullptr;
    Today m_today;
    std::vector<ItemCatalogo> m_items;
    QVariant m_fingerprint;
    int m_selected = -1;
};

} // namespace sorvan::catalogue
