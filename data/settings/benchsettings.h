#pragma once

#include "data/settings/velmosettings.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <optional>

namespace sorvan::data {

// A capture device's scale at one resolution, as the user measured it on a picture of a known length.
struct Calibration {
    double pixelsPerMm = 0;
    QDateTime date; // when it was measured

    bool operator==(const Calibration&) const = default;
};

// The user's choices for the grossing bench, in the per-user store, read and written at the moment of
// use: the calibration of each capture device at each resolution, the key (a foot pedal) that
// captures, and the shutter sound after a capture. Both programs read the same store.
class BenchSettings {
public:
    explicit BenchSettings(UserStore store = UserStore());

    // "Calibracao/<device>/<width>x<height>": "PixelsPorMm" and "Data". The device is named as the
    // capture pages list it; nothing when that device was never calibrated at that resolution.
    std::optional<Calibration> calibration(const QString& device, const QSize& resolution) const;
    // The scale a capture from `device` at `resolution` carries: 0 without a calibration.
    double pixelsPerMm(const QString& device, const QSize& resolution) const;
    // False when the store could not be written (or the values make no calibration).
    bool setCalibration(const QString& device, const QSize& resolution, const Calibration& calibration);
    bool removeCalibration(const QString& device, const QSize& resolution);

    // "Bancada/TeclaCaptura": the key that captures, as portable key text ("F9", "Ctrl+B"); empty
    // (the default) when none.
    QString captureKey() const;
    bool setCaptureKey(const QString& key);
    // "Bancada/SomCaptura": a shutter sound after each capture; on by default.
    bool shutterSound() const;
    bool setShutterSound(bool on);

private:
    UserStore m_store;
};

} // namespace sorvan::data
