// What Linux tells about its serial devices: which there are, what they are, and what a
// user can do when one refuses to open.
#pragma once

#include "platform/rs232lib.h"

#include <string>
#include <vector>

// Serial devices under /sys/class/tty that have hardware behind them, USB adapters first,
// each with a readable description.
std::vector<SerialPortInfo> ScanLinuxSerialPorts();
// The device's canonical path (links resolved), or "" if it does not exist.
std::string CanonicalDevicePath(const std::string &device);
// The adapter's name under /dev/serial/by-id (the same whichever ttyUSB number it gets
// when plugged in again), or "" when it has none.
std::string StableDeviceName(const std::string &device);

// The kernel's class of a character device ("tty", "mem", "input", ...) as sysfs gives it,
// or "" where sysfs says nothing (pseudo-terminals) or path is no character device.
std::string DeviceClass(const std::string &path);

// Another process that has the device open.
struct DeviceHolder {
    int pid = 0;
    std::string name; // its command name, e.g. "ModemManager"
};
// The other processes holding device open, found through /proc as fuser does (those of
// other users only when we may look at them, as root may).
std::vector<DeviceHolder> FindDeviceHolders(const std::string &device);

// What to do about a failed open of device: who holds it, or how to get access rights.
std::string LinuxOpenAdvice(int status, const std::string &device);
