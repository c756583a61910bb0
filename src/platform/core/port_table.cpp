// The port table: numbers 1 to 20 for the devices the user named, then those the system
// reports, each listed once.
#include "platform/rs232lib.h"
#include "serial_backend.h"

#include <algorithm>
#include <mutex>

namespace {

// tableMutex guards both namedDevices and table; RefreshSerialPorts asks the backend for system
// ports before taking it, so a slow scan does not hold up SerialPorts or SerialDeviceForPort.
std::mutex tableMutex;
std::vector<std::string> namedDevices;
std::vector<SerialPortInfo> table;

} // namespace

void AddSerialDevice(const std::string &device) {
    std::lock_guard<std::mutex> lock(tableMutex);
    // Adding a name already given keeps only its first position, so the order of the user's names
    // is kept.
    if (std::find(namedDevices.begin(), namedDevices.end(), device) == namedDevices.end())
        namedDevices.push_back(device);
}

std::vector<SerialPortInfo> RefreshSerialPorts() {
    SerialBackend *backend = CurrentSerialBackend();
    std::vector<SerialPortInfo> found;
    if (backend)
        found = backend->systemPorts();
    std::lock_guard<std::mutex> lock(tableMutex);
    table.clear();
    // add skips a device once 20 entries are held, and skips one equal to, or by the backend's
    // sameDevice the same as, an earlier entry; numbers follow insertion order. Example: named
    // "/dev/ttyUSB0" and found "/dev/ttyUSB0" and "/dev/ttyS0" give 1 = ttyUSB0 with no
    // description (the named entry wins) and 2 = ttyS0.
    auto add = [backend](const std::string &device, const std::string &description) {
        if (table.size() >= RS232_MAX_PORT)
            return;
        for (const auto &entry : table)
            if (entry.device == device || (backend && backend->sameDevice(entry.device, device)))
                return;
        SerialPortInfo info;
        info.number = static_cast<int>(table.size()) + 1;
        info.device = device;
        info.description = description;
        table.push_back(info);
    };
    for (const auto &device : namedDevices)
        add(device, "");
    for (const auto &f : found)
        add(f.device, f.description);
    return table;
}

std::vector<SerialPortInfo> SerialPorts() {
    std::lock_guard<std::mutex> lock(tableMutex);
    return table;
}

// A number not in the last refresh, or any number before the first refresh, gives an empty string.
std::string SerialDeviceForPort(int port) {
    std::lock_guard<std::mutex> lock(tableMutex);
    for (const auto &entry : table)
        if (entry.number == port)
            return entry.device;
    return {};
}

bool IsNetworkPort(const std::string &device) {
    return device.rfind("tcp://", 0) == 0 || device.rfind("rfc2217://", 0) == 0;
}
