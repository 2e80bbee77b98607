#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace sorvan::editing {

// The busy cursor for the length of a scope (a correction, a save).
class CursorOcupado {
public:
    CursorOcupado() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~CursorOcupado() { QGuiApplication::restoreOverrideCursor(); }
    CursorOcupado(const CursorOcupado&) = delete;
    CursorOcupado& operator=(const CursorOcupado&) = delete;
};

} // namespace sorvan::editing
