#pragma once

#include "platform/dialogs/dialogs.h"

namespace sorvan {

// The real dialogs: Qt's own boxes with the programs' titles, icons, texts and buttons. The standard
// buttons read "Sim", "Não", "Cancelar" once Application has loaded Qt's Portuguese translations.
class QtDialogs final : public Dialogs {
public:
    QString inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                     const QString& defaultValue) override;
    QStringList openPictures(QWidget* parent, const QString& title, const QString& startFolder,
                             const QString& filter, bool multiple) override;
    QString savePicture(QWidget* parent, const QString& title, const QString& startName,
                        const QString& filter) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) override;
    int exec(QDialog& dialog) override;

protected:
    QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override;
};

} // namespace sorvan
