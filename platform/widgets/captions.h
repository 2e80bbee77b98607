#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace sorvan {

// A caption over a group of controls, in the slate blue (#44546a) of the laboratory's forms.
QLabel* caption(const QString& text, QWidget* parent);

// The blue header over a navigation column: bold white text on a blue gradient. The main window's
// own header ("Sorvan") is larger than the header over a pane of tools.
enum class HeaderSize { Pane, Window };
QLabel* navigationHeader(const QString& text, QWidget* parent, HeaderSize size = HeaderSize::Pane);

} // namespace sorvan
