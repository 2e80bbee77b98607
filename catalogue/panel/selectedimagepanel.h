#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace sorvan {
class Dialogs;
}

namespace sorvan::catalogue {

class ExamCatalogue;

// The panel pnVelmoInfo of the exam page: the data of the selected image (stage, piece, order,
// read only) and its legend, which "Salvar" stores.
class SelectedImagePanel : public QWidget {
    Q_OBJECT
public:
    SelectedImagePanel(ExamCatalogue& catalogue, Dialogs& dialogs, QWidget* parent = nullptr);

    QLabel* lbEtapa() const { return m_lbEtapa; }
    QLineEdit* edPeca() const { return m_edPeca; }
    QLineEdit* edOrdem() const { return m_edOrdem; }
    QPlainTextEdit* Memo1() const { return m_memo; }
    QPushButton* JvXPButton9() const { return m_saveButton; }

protected:
    // The legend memo's key filter: without a selected image nothing can be typed (the user is told
    // why); quotes are not typed. Pasted text goes in as it is and is stored as it is.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSelected(int index);
    void warnNoImage();

    ExamCatalogue& m_catalogue;
    Dialogs& m_dialogs;
    QLabel* m_lbEtapa;
    QLineEdit* m_edPeca;
    QLineEdit* m_edOrdem;
    QPlainTextEdit* m_memo;
    QPushButton* m_saveButton;
};

} // namespace sorvan::catalogue
