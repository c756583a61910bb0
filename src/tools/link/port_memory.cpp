/*
 * Keeps port choices between runs in QSettings under the "qentool" organisation and application:
 * one last-opened device, and a short newest-first list of network ports. At startup the last
 * device is selected in the panel's COMSELECT control if the system still lists it, and the
 * network ports are added to the port table.
 */
#include "tools/link/port_memory.h"

#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "ui/panels.h"

#include <QSettings>
#include <QString>
#include <QStringList>

namespace {
const char *const KEY = "port/last";
const char *const NETWORK_KEY = "port/network";
// RememberNetworkPort trims the list to this many entries.
constexpr int NETWORK_PORTS_KEPT = 8; // the port table has 20 numbers, for devices too
} // namespace

std::string RememberedPort() {
    return QSettings("qentool", "qentool").value(KEY).toString().toStdString();
}

void RememberPort(const std::string &device) {
    QSettings("qentool", "qentool").setValue(KEY, QString::fromStdString(device));
}

bool PreselectRememberedPort() {
    std::string device = RememberedPort();
    if (device.empty())
        return false;
    // The match is on the exact device string; a path that only resolves to the same device is not
    // found.
    for (const SerialPortInfo &port : SerialPorts())
        if (port.device == device) {
            SetCtrlVal(child, PanelCom::COMSELECT, port.number);
            return true;
        }
    return false;
}

std::vector<std::string> RememberedNetworkPorts() {
    std::vector<std::string> devices;
    // Stored entries that IsNetworkPort rejects are skipped, not removed.
    for (const QString &device : QSettings("qentool", "qentool").value(NETWORK_KEY).toStringList())
        if (IsNetworkPort(device.toStdString()))
            devices.push_back(device.toStdString());
    return devices;
}

void RememberNetworkPort(const std::string &device) {
    QSettings settings("qentool", "qentool");
    QStringList devices = settings.value(NETWORK_KEY).toStringList();
    // Removing before prepending moves a repeated device to the front instead of listing it twice;
    // for example, re-adding the third entry of 8 makes it first and keeps the count at 8.
    devices.removeAll(QString::fromStdString(device));
    devices.prepend(QString::fromStdString(device));
    while (devices.size() > NETWORK_PORTS_KEPT)
        devices.removeLast();
    settings.setValue(NETWORK_KEY, devices);
}

void ListRememberedNetworkPorts() {
    for (const std::string &device : RememberedNetworkPorts())
        AddSerialDevice(device);
}
