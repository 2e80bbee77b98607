/*
 * Keeps the bench preferences as text values in a UserStore, read at each call with nothing
 * cached: one calibration group per device and resolution, the capture key and the shutter-sound
 * flag. Absent or unreadable values give the default, and the setters return false when the write
 * did not happen.
 */
#include "data/settings/benchsettings.h"

#include <QUrl>
#include <cmath>

namespace sorvan::data {

namespace {

const QString kCaptureKey = QStringLiteral("Bancada/TeclaCaptura");
const QString kShutterSound = QStringLiteral("Bancada/SomCaptura");

// The group of one device at one resolution. A device's name may hold any character, the store's
// separators included: it is kept percent-encoded.
QString calibrationGroup(const QString& device, const QSize& resolution) {
    // Percent-encoding turns a "/" in the device name into "%2F", so it cannot open a further
    // level: "Cam/1" at 1920x1080 gives "Calibracao/Cam%2F1/1920x1080".
    return QStringLiteral("Calibracao/%1/%2x%3")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(device)))
        .arg(resolution.width())
        .arg(resolution.height());
}

bool usable(double pixelsPerMm) {
    // Rejects NaN, the infinities, zero and negatives, none of which is a scale.
    return std::isfinite(pixelsPerMm) && pixelsPerMm > 0;
}

} // namespace

BenchSettings::BenchSettings(UserStore store) : m_store(std::move(store)) {}

std::optional<Calibration> BenchSettings::calibration(const QString& device, const QSize& resolution) const {
    if (device.isEmpty() || !resolution.isValid())
        return std::nullopt;
    const QString group = calibrationGroup(device, resolution);
    const std::optional<QString> scale = m_store.value(group + QStringLiteral("/PixelsPorMm"));
    if (!scale)
        return std::nullopt;
    bool ok = false;
    Calibration c;
    c.pixelsPerMm = scale->toDouble(&ok);
    if (!ok || !usable(c.pixelsPerMm))
        return std::nullopt; // a value edited by hand into something else is no scale
    // A missing or malformed date gives an invalid QDateTime; the calibration is returned all the
    // same.
    c.date = QDateTime::fromString(m_store.value(group + QStringLiteral("/Data")).value_or(QString()),
                                   Qt::ISODate);
    return c;
}

double BenchSettings::pixelsPerMm(const QString& device, const QSize& resolution) const {
    const std::optional<Calibration> c = calibration(device, resolution);
    return c ? c->pixelsPerMm : 0.0;
}

bool BenchSettings::setCalibration(const QString& device, const QSize& resolution,
                                   const Calibration& calibration) {
    if (device.isEmpty() || !resolution.isValid() || !usable(calibration.pixelsPerMm))
        return false;
    const QString group = calibrationGroup(device, resolution);
    // Seventeen significant digits make the double read back equal the one written. The two writes
    // are separate: when the second fails, the scale stays written and false comes back.
    return m_store.setValue(group + QStringLiteral("/PixelsPorMm"),
                            QString::number(calibration.pixelsPerMm, 'g', 17)) &&
           m_store.setValue(group + QStringLiteral("/Data"), calibration.date.toString(Qt::ISODate));
}

bool BenchSettings::removeCalibration(const QString& device, const QSize& resolution) {
    return m_store.remove(calibrationGroup(device, resolution));
}

QString BenchSettings::captureKey() const {
    return m_store.value(kCaptureKey).value_or(QString());
}

bool BenchSettings::setCaptureKey(const QString& key) {
    // An empty key removes the entry instead of storing empty text; captureKey() then gives the
    // empty default.
    return key.isEmpty() ? m_store.remove(kCaptureKey) : m_store.setValue(kCaptureKey, key);
}

bool BenchSettings::shutterSound() const {
    const std::optional<QString> v = m_store.value(kShutterSound);
    // Only "0" or "false", in any case, turns the sound off; an absent value or any other text
    // leaves it on.
    return !v || (*v != QLatin1String("0") && v->compare(QLatin1String("false"), Qt::CaseInsensitive) != 0);
}

bool BenchSettings::setShutterSound(bool on) {
    return m_store.setValue(kShutterSound, on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace sorvan::data
