// Linux's serial devices: found under /sys/class/tty, described from the USB adapter's
// product and maker strings.
#include "linux_ports.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <unistd.h>

namespace {

std::string readLine(const std::string &path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

std::string baseName(const std::string &path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A USB adapter's product and maker, found a few levels above its tty device.
std::string usbDescription(const std::string &deviceDir) {
    std::string dir = deviceDir;
    for (int level = 0; level < 4 && dir.size() > 1; ++level) {
        std::string product = readLine(dir + "/product");
        if (!product.empty()) {
            std::string maker = readLine(dir + "/manufacturer");
            return maker.empty() || product.find(maker) != std::string::npos
                       ? product
                       : maker + " " + product;
        }
        dir = dir.substr(0, dir.find_last_of('/'));
    }
    return {};
}

struct Found {
    SerialPortInfo info;
    bool usb = false;
};

} // namespace

std::string CanonicalDevicePath(const std::string &path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer))
        return {};
    return buffer;
}

std::vector<SerialPortInfo> ScanLinuxSerialPorts() {
    std::vector<Found> found;
    DIR *dir = opendir("/sys/class/tty");
    if (!dir)
        return {};
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string base = std::string("/sys/class/tty/") + name;
        std::string deviceDir = CanonicalDevicePath(base + "/device");
        if (deviceDir.empty())
            continue; // virtual terminals and the like have no hardware behind them
        std::string subsystem = baseName(CanonicalDevicePath(base + "/device/subsystem"));
        std::string driver = baseName(CanonicalDevicePath(base + "/device/driver"));
        if (subsystem == "platform" || driver.empty())
            continue; // legacy ports reserved by the kernel, mostly without a UART
        std::string device = "/dev/" + name;
        if (access(device.c_str(), F_OK) != 0)
            continue;
        Found f;
        f.info.device = device;
        f.usb = subsystem.find("usb") != std::string::npos;
        f.info.description = f.usb ? usbDescription(deviceDir) : "";
        if (f.info.description.empty())
            f.info.description = f.usb                        ? "USB serial adapter"
                                 : name.rfind("ttyS", 0) == 0 ? "built-in serial port"
                                                              : driver;
        found.push_back(f);
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        if (a.usb != b.usb)
            return a.usb;
        return a.info.device < b.info.device;
    });
    std::vector<SerialPortInfo> ports;
    for (const auto &f : found)
        ports.push_back(f.info);
    return ports;
}

std::string LinuxOpenAdvice(int status, const std::string &) {
    if (status != RS232_ERR_PERMISSION)
        return {};
    return "Serial devices belong to the group \"dialout\". Add your user to it:\n"
           "    sudo usermod -aG dialout $USER\n"
           "then log out and in again.";
}
