#pragma once

#include <QtGlobal>

class QWidget;

namespace sorvan {
class AnnotationLayer;
class Dialogs;
} // namespace sorvan

namespace sorvan::editing {

// The palette menus of the annotation tools: a context menu per tool that sets the defaults of its
// new items (pen width, colours, back style) and, for some tools, the stamp text, font, text colour
// or button caption. Built once per run, after the layer is bound at the first activation.
//
// Menu 2 of every tool from 4097 to 4107; value entries get ids from 1000 on, never repeated across
// tools; headings and command entries carry id 0.
void buildPaletteMenus(AnnotationLayer& layer);

// An entry of a palette menu was chosen (Notate1PaletteMenuSelect): `user1` is the entry's attribute,
// `user2` its value. Headings (user1 0) do nothing.
void Notate1PaletteMenuSelect(AnnotationLayer& layer, Dialogs& dialogs, QWidget* window, int tool, int user1,
                              qint64 user2);

} // namespace sorvan::editing
