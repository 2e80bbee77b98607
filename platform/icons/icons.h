#pragma once

#include <QIcon>
#include <functional>

class QPainter;

namespace sorvan::icons {

// Small icons drawn by the program itself, for buttons whose meaning the standard style icons do not
// carry. Each is drawn at several sizes so it stays sharp on any screen.
// An icon painted by `paint` on a 32 x 32 grid, rendered at 16, 24, 32 and 48 pixels.
QIcon drawn(const std::function<void(QPainter&)>& paint);

QIcon camera();
QIcon templates();
QIcon examOpen();   // the open/close toggle while an exam is open
QIcon examClosed(); // ... and while none is

} // namespace sorvan::icons
