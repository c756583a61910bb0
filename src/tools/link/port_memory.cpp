#include "tools/link/port_memory.h"

#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "ui/panels.h"

#include <QSettings>
#include <QString>

namespace {
const char *const KEY = "port/last";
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
    for (const SerialPortInfo &port : SerialPorts())
        if (port.device == device) {
            SetCtrlVal(child, PanelCom::COMSELECT, port.number);
            return true;
        }
    return false;
}
