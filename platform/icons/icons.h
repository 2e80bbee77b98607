#pragma once

#include <QColor>
#include <QIcon>
#include <functional>

class QPainter;

namespace sorvan::icons {

// Small icons drawn by the program itself, for buttons whose meaning the standard style icons do not
// carry. Each is drawn at several sizes so it stays sharp on any screen.
// An icon painted by `paint` on a 32 x 32 grid, at 16, 24, 32 and 48 pixels; each size is rendered
// when it is first shown or measured.
QIcon drawn(const std::function<void(QPainter&)>& paint);

// An icon that `make` gives the first time it is painted, measured or asked for a pixmap, not when a
// widget receives it: most buttons of the workstation sit on pages that are not on the screen when
// it starts, and making all their icons then was a large share of the start-up. `make` must give a
// non-null icon (the icon counts as not null before it is made, so that layouts leave room for it).
QIcon deferred(std::function<QIcon()> make);

// The colours every drawn icon of both programs is made of.
inline const QColor kInk{0x2b, 0x4a, 0x6f};    // outlines and dark parts
inline const QColor kAccent{0x3f, 0x8f, 0xd8}; // fills and highlights
inline const QColor kWarm{0xf2, 0xc1, 0x4e};   // the warm contrast (folders, pictures, the sun)

QIcon camera();
QIcon templates();
QIcon examOpen();      // the open/close toggle while an exam is open
QIcon examClosed();    // ... and while none is
QIcon examRecord();    // the exam tab of the navigation pane: the exam's record sheet
QIcon filesFolder();   // the files tab: a folder of the computer's pictures
QIcon sendToArchive(); // sending pictures to the hospital's image archive: a picture going into a cabinet

} // namespace sorvan::icons
