/*
 * Answers the Dialogs interface with Qt's static dialog functions and a message box built here,
 * each shown modally until the user closes it. The methods turn Qt's different signs of cancelling
 * into the interface's: an empty list or name, no value, or the default text.
 */
#include "platform/dialogs/qtdialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>

namespace sorvan {

QMessageBox::StandardButton QtDialogs::showMessage(QWidget* parent, QMessageBox::Icon icon,
                                                   const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    // NoButton leaves the choice of default button to Qt.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // Screen readers announce the box by its title and read its text.
    box.setAccessibleName(title);
    box.setAccessibleDescription(text);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString QtDialogs::inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                            const QString& defaultValue) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, defaultValue, &ok);
    // Cancelling returns the default, not what was typed: typing "xyz" over the default "abc" and
    // cancelling gives "abc".
    return ok ? text : defaultValue;
}

QStringList QtDialogs::openPictures(QWidget* parent, const QString& title, const QString& startFolder,
                                    const QString& filter, bool multiple) {
    if (multiple)
        return QFileDialog::getOpenFileNames(parent, title, startFolder, filter);
    const QString name = QFileDialog::getOpenFileName(parent, title, startFolder, filter);
    // A single choice is wrapped in a list; its empty name on cancel becomes an empty list, as
    // with multiple choice.
    return name.isEmpty() ? QStringList{} : QStringList{name};
}

QString QtDialogs::savePicture(QWidget* parent, const QString& title, const QString& startName,
                               const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, startName, filter);
}

std::optional<QColor> QtDialogs::chooseColor(QWidget* parent, const QColor& initial) {
    const QColor color = QColorDialog::getColor(initial, parent);
    // Qt's colour dialog answers an invalid colour on cancel.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

std::optional<QFont> QtDialogs::chooseFont(QWidget* parent, const QFont& initial) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    // The flag is the only sign of cancelling, since the returned font is valid either way.
    if (!ok)
        return std::nullopt;
    return font;
}

QString QtDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

int QtDialogs::exec(QDialog& dialog) {
    return dialog.exec();
}

} // namespace sorvan
