#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace sorvan {
class AnnotationLayer;
class Dialogs;
class EditHistory;
class ImageView;
} // namespace sorvan

namespace sorvan::editing {

// The three save buttons under the editing view: "Salvar" (annotations burnt in, over the image's own
// file), "Salvar como..." (burnt in, to a file the user names) and "Salvar itens..." (the picture
// without annotations, and the annotations in the companion file beside it). The format follows the
// file's extension. Every write goes to a temporary file renamed into place, so a failed save leaves
// the stored file as it was; a failure is reported with its reason and a merge it undid is taken
// back (picture and items as before). "Salvar itens..." writes the picture and its companion as a
// pair: both in full first, then put in place, picture first; a failure leaves the pair as it was.
class ImageSaving : public QObject {
    Q_OBJECT
public:
    ImageSaving(ImageView& view, AnnotationLayer& layer, Dialogs& dialogs, QObject* parent = nullptr);
    void setWindow(QWidget* window) { m_window = window; }
    // The editor's history: a merge that a failed save takes back is undone there, and leaves nothing
    // to redo. Null: the picture and the items are put back from copies.
    void setHistory(EditHistory* history) { m_history = history; }

    // Each returns whether something was written.
    bool JvXPButton2Click(); // "Salvar"
    bool JvXPButton3Click(); // "Salvar como..."
    bool JvXPButton4Click(); // "Salvar itens..."

    static const QString kFilter;

signals:
    // The picture shown was written: it is the base of later colour corrections.
    void saved();
    // The picture is about to be merged and written (a colour correction still in work lands first).
    void writing();

private:
    bool hasPicture();
    QString chooseFile();
    bool mergeAndWrite(const QString& file);
    // "Salvar itens...": the picture to `file`, the annotations to its companion. Throws sorvan::Error.
    void writePair(const QString& file);
    struct TemporaryName;

    ImageView& m_view;
    AnnotationLayer& m_layer;
    Dialogs& m_dialogs;
    QWidget* m_window = nullptr;
    EditHistory* m_history = nullptr;
};

} // namespace sorvan::editing
