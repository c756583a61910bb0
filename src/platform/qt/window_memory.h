// Where each panel's window stood when the program last ran, kept with QSettings in the
// user's configuration folder (~/.config/qentool/qentool.conf).
#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace platform::qt {

// The saved geometry of the window named name; empty if none was kept.
QByteArray RememberedGeometry(const QString &name);
void RememberGeometry(const QWidget *window, const QString &name);

} // namespace platform::qt
