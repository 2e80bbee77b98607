#pragma once

#include "platform/media/shuttersound.h"

#include <QSoundEffect>

namespace sorvan {

// The shutter sound through QSoundEffect, loaded once and played at each capture.
class QtShutterSound final : public ShutterSound {
    Q_OBJECT
public:
    explicit QtShutterSound(QObject* parent = nullptr);
    void play() override;

private:
    QSoundEffect m_effect;
};

} // namespace sorvan
