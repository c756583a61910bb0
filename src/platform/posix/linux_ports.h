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
// Advice for a failed open of device: what to do about access rights.
std::string LinuxOpenAdvice(int status, const std::string &device);
