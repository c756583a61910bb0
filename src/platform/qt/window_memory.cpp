/*
 * Fetches and stores each window's saved geometry as a byte array in QSettings, under the
 * organisation and application name qentool.
 */
#include "window_memory.h"

#include <QSettings>
#include <QWidget>

namespace platform::qt {
namespace {
// A window named X is kept under the key windows/X.
QString key(const QString &name) {
    return "windows/" + name;
}
} // namespace

QByteArray RememberedGeometry(const QString &name) {
    return QSettings("qentool", "qentool").value(key(name)).toByteArray();
}

void RememberGeometry(const QWidget *window, const QString &name) {
    QSettings("qentool", "qentool").setValue(key(name), window->saveGeometry());
}

} // namespace platform::qt
