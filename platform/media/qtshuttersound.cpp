/*
 * Plays the shutter sound from the program's Qt resource through one QSoundEffect, set up once at
 * construction.
 */
#include "platform/media/qtshuttersound.h"

#include <QUrl>

namespace sorvan {

QtShutterSound::QtShutterSound(QObject* parent) : ShutterSound(parent) {
    m_effect.setSource(QUrl(QStringLiteral("qrc") + resource()));
    m_effect.setVolume(0.8f);
}

void QtShutterSound::play() {
    m_effect.play();
}

} // namespace sorvan
