#include "tools/link/reconnect.h"

#include "platform/linux_ports.h"
#include "platform/network_ports.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/link.h"
#include "serial/sample5.h"
#include "ui/panels.h"

#include <unistd.h>

ReconnectWatcher::ReconnectWatcher() = default;
ReconnectWatcher::~ReconnectWatcher() = default;

PortStatus ReconnectWatcher::status() const {
    if (reopening_)
        return PortStatus::Reopening;
    switch (TheLink().portState()) {
    case Link::PortState::Open:
        return PortStatus::Open;
    case Link::PortState::Lost:
        return PortStatus::Lost;
    case Link::PortState::Closed:
        break;
    }
    return PortStatus::Closed;
}

// The device the link opened last, and its stable name, once it changes.
void ReconnectWatcher::followLink() {
    std::string device = TheLink().device();
    if (device != device_) {
        device_ = device;
        stableName_ = IsNetworkPort(device) ? std::string() : StableDeviceName(device);
        probe_.reset();
    }
    if (status() == PortStatus::Open)
        note_.clear();
}

// The adapter's device if it is back, "" if not yet. A network port is back when its
// server takes a connection: each tick starts one or sees whether it has been made.
std::string ReconnectWatcher::returnedDevice() {
    if (IsNetworkPort(device_)) {
        if (!probe_)
            probe_ = std::make_unique<ServerProbe>(device_);
        if (!probe_->answered())
            return {};
        probe_.reset();
        return device_;
    }
    if (!stableName_.empty() && access(stableName_.c_str(), F_OK) == 0)
        return CanonicalDevicePath(stableName_);
    if (!device_.empty() && access(device_.c_str(), F_OK) == 0)
        return device_;
    return {};
}

void ReconnectWatcher::reopen(const std::string &device) {
    // The entry of the port table that holds the device now (the list in "COM SELECT"
    // follows it, keeping the device chosen).
    RefreshComSelect();
    int number = 0;
    for (const SerialPortInfo &port : SerialPorts())
        if (port.device == device ||
            CanonicalDevicePath(port.device) == CanonicalDevicePath(device)) {
            number = port.number;
            break;
        }
    if (number == 0)
        return;
    // Every table is read again, as the communication thread's passes with the port closed
    // would have asked; the reopen may come before it has had one.
    for (const DataTable &table : parameterTables)
        table.items[0].readFlag = 1;
    reopening_ = true;
    LineSettings settings; // the controller's line: 19200 8O1
    settings.port = number;
    PortOpening opening = OpenPort(settings);
    reopening_ = false;
    followLink();
    if (!opening.ok()) // still lost: tried again later
        note_ = opening.text.substr(0, opening.text.find('\n'));
}

void ReconnectWatcher::tick() {
    followLink();
    if (status() != PortStatus::Lost) {
        probe_.reset();
        return;
    }
    std::string device = returnedDevice();
    if (device.empty()) {
        note_.clear();
        return;
    }
    if (IsNetworkPort(device)) {
        note_.clear();
        reopen(device);
        return;
    }
    // A program that grabbed the returning adapter (ModemManager probes new ones for a
    // few seconds) would make the opening fail: wait until it lets go.
    std::vector<DeviceHolder> holders = FindDeviceHolders(device);
    if (!holders.empty()) {
        note_ = "in use by " + holders.front().name + " (pid " +
                std::to_string(holders.front().pid) + ")";
        return;
    }
    if (access(device.c_str(), R_OK | W_OK) != 0) {
        note_ = "not yet accessible";
        return;
    }
    note_.clear();
    reopen(device);
}
