#include "tools/link/reconnect.h"

#include "platform/linux_ports.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/sample5.h"
#include "ui/panels.h"

#include <unistd.h>

void ReconnectWatcher::readJournal() {
    for (const JournalEntry &e : JournalSince(seen_)) {
        seen_ = e.seq;
        switch (e.event) {
        case JournalEvent::PortOpened:
            status_ = PortStatus::Open;
            device_ = e.device;
            stableName_ = StableDeviceName(e.device);
            note_.clear();
            break;
        case JournalEvent::PortClosed:
            status_ = PortStatus::Closed;
            break;
        case JournalEvent::PortLost:
            if (status_ == PortStatus::Open)
                status_ = PortStatus::Lost;
            break;
        default:
            break;
        }
    }
}

// The adapter's device if it is back, "" if not yet.
std::string ReconnectWatcher::returnedDevice() const {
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
    status_ = PortStatus::Reopening;
    LineSettings settings; // the controller's line: 19200 8O1
    settings.port = number;
    PortOpening opening = OpenPort(settings);
    readJournal();
    if (!opening.ok()) {
        status_ = PortStatus::Lost; // still lost: try again later
        note_ = opening.text.substr(0, opening.text.find('\n'));
    }
}

void ReconnectWatcher::tick() {
    readJournal();
    if (status_ != PortStatus::Lost)
        return;
    std::string device = returnedDevice();
    if (device.empty()) {
        note_.clear();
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
    if (beforeReopen_ && !beforeReopen_())
        return;
    reopen(device);
}
