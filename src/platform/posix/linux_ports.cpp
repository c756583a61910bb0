// Linux's serial devices: found under /sys/class/tty and described from the USB adapter's
// product and maker strings; who else holds one; what to do when one will not open.
#include "linux_ports.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Only the first line is read. A file that is missing or unreadable gives "", because getline then
// leaves the string empty. Trailing spaces are trimmed so that sysfs strings compare and join
// cleanly.
std::string readLine(const std::string &path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

// "" and paths without a slash come back whole; for example "/sys/bus/usb-serial" gives
// "usb-serial".
std::string baseName(const std::string &path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A USB adapter's product and maker, found a few levels above its tty device.
std::string usbDescription(const std::string &deviceDir) {
    std::string dir = deviceDir;
    // The walk stops after four levels or at the root. When no slash is left, the substr below
    // keeps dir unchanged, and the level cap still ends the loop.
    for (int level = 0; level < 4 && dir.size() > 1; ++level) {
        std::string product = readLine(dir + "/product");
        if (!product.empty()) {
            std::string maker = readLine(dir + "/manufacturer");
            // The maker is prepended only when the product does not already contain it. Maker
            // "Maker" with product "Maker Cable" stays "Maker Cable", while product "Cable"
            // becomes "Maker Cable".
            return maker.empty() || product.find(maker) != std::string::npos
                       ? product
                       : maker + " " + product;
        }
        dir = dir.substr(0, dir.find_last_of('/'));
    }
    return {};
}

// The usb flag exists only for sorting and is dropped before returning.
struct Found {
    SerialPortInfo info;
    bool usb = false;
};

} // namespace

std::string DeviceClass(const std::string &path) {
    // stat follows links, so a by-id name works too; a missing path or a non-character device
    // gives "".
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return {};
    // Major 4, minor 64 gives "/sys/dev/char/4:64/subsystem", a link whose resolved last component
    // is the class name.
    std::string node = "/sys/dev/char/" + std::to_string(major(info.st_rdev)) + ":" +
                       std::to_string(minor(info.st_rdev)) + "/subsystem";
    std::string subsystem = CanonicalDevicePath(node);
    return subsystem.empty() ? std::string() : baseName(subsystem);
}

std::string CanonicalDevicePath(const std::string &path) {
    // realpath needs a PATH_MAX buffer; it fails for paths that do not exist or cannot be
    // searched, giving "".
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
        // baseName of an unresolved link is "", so a port without a driver link has an empty
        // driver and is skipped below.
        std::string subsystem = baseName(CanonicalDevicePath(base + "/device/subsystem"));
        std::string driver = baseName(CanonicalDevicePath(base + "/device/driver"));
        if (subsystem == "platform" || driver.empty())
            continue; // legacy ports reserved by the kernel, mostly without a UART
        std::string device = "/dev/" + name;
        // A sysfs entry without a /dev node cannot be opened, so it is not listed.
        if (access(device.c_str(), F_OK) != 0)
            continue;
        Found f;
        f.info.device = device;
        // Any subsystem name containing "usb", such as "usb-serial" or "usb", marks an adapter.
        f.usb = subsystem.find("usb") != std::string::npos;
        f.info.description = f.usb ? usbDescription(deviceDir) : "";
        if (f.info.description.empty())
            f.info.description = f.usb                        ? "USB serial adapter"
                                 : name.rfind("ttyS", 0) == 0 ? "built-in serial port"
                                                              : driver;
        found.push_back(f);
    }
    closedir(dir);
    // USB first, then plain string order, which puts "/dev/ttyS10" before "/dev/ttyS2".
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

std::string StableDeviceName(const std::string &device) {
    std::string target = CanonicalDevicePath(device);
    // No by-id directory (no USB serial devices present) or a missing device both give "".
    DIR *dir = target.empty() ? nullptr : opendir("/dev/serial/by-id");
    if (!dir)
        return {};
    std::string found;
    while (dirent *entry = readdir(dir)) {
        std::string link = std::string("/dev/serial/by-id/") + entry->d_name;
        // Entries starting with '.' are skipped, which covers "." and "..". If several links
        // resolve to the device, the last one read wins.
        if (entry->d_name[0] != '.' && CanonicalDevicePath(link) == target)
            found = link;
    }
    closedir(dir);
    return found;
}

std::vector<DeviceHolder> FindDeviceHolders(const std::string &device) {
    std::vector<DeviceHolder> holders;
    std::string target = CanonicalDevicePath(device);
    if (target.empty())
        return holders;
    DIR *proc = opendir("/proc");
    if (!proc)
        return holders;
    // Our own process is skipped, so the program's own open handle never counts as a holder.
    std::string self = std::to_string(getpid());
    while (dirent *entry = readdir(proc)) {
        std::string pid = entry->d_name;
        // Only all-digit entries in /proc are processes, which also keeps the stoi below from
        // throwing.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        std::string fdDir = "/proc/" + pid + "/fd";
        DIR *fds = opendir(fdDir.c_str());
        if (!fds)
            continue; // gone, or not ours to look at
        bool holds = false;
        while (dirent *fd = readdir(fds)) {
            char link[PATH_MAX];
            std::string path = fdDir + "/" + fd->d_name;
            // readlink does not terminate the string, so only n bytes are compared. The target was
            // canonicalised, so a device named through a link still matches the resolved paths
            // that /proc shows.
            ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
            if (n > 0 && std::string(link, static_cast<size_t>(n)) == target) {
                holds = true;
                break;
            }
        }
        closedir(fds);
        if (holds)
            holders.push_back({std::stoi(pid), readLine("/proc/" + pid + "/comm")});
    }
    closedir(proc);
    return holders;
}

namespace {

std::string holderAdvice(const std::string &device) {
    std::vector<DeviceHolder> holders = FindDeviceHolders(device);
    if (holders.empty())
        return {};
    std::string text = "In use by";
    // Two holders give "In use by a (pid 12), b (pid 34).", with a space before the first and
    // commas between.
    for (size_t i = 0; i < holders.size(); ++i)
        text +=
            (i ? ", " : " ") + holders[i].name + " (pid " + std::to_string(holders[i].pid) + ")";
    text += ". Close it, then open the port again.";
    // The ModemManager hint is appended once for each holder of that name.
    for (const auto &holder : holders)
        if (holder.name == "ModemManager")
            text += "\nModemManager probes every new adapter; "
                    "sudo systemctl stop ModemManager keeps it away.";
    return text;
}

// Who may open the device: its group, or its owner alone.
std::string accessAdvice(const std::string &device) {
    struct stat info {};
    if (stat(device.c_str(), &info) != 0)
        return {};
    const group *owners = getgrgid(info.st_gid);
    // The group needs both read and write permission, as opening a serial port for use needs both.
    bool groupMayUse = (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
    // Group advice is given only for a non-root group whose name can be looked up; otherwise the
    // owner-only text follows.
    if (info.st_gid != 0 && groupMayUse && owners) {
        std::string name = owners->gr_name;
        return "The device belongs to the group \"" + name + "\". Add your user to it:\n" +
               "    sudo usermod -aG " + name + " $USER\nthen log out and in again.";
    }
    const passwd *owner = getpwuid(info.st_uid);
    // An owner without a passwd entry is named by its numeric uid.
    std::string ownerName = owner ? owner->pw_name : std::to_string(info.st_uid);
    return "Only " + ownerName + " may open " + device +
           ". A udev rule can give a group access, for example in "
           "/etc/udev/rules.d/50-serial.rules:\n"
           "    SUBSYSTEM==\"tty\", KERNEL==\"ttyUSB*\", GROUP=\"dialout\", MODE=\"0660\"\n"
           "then unplug the adapter, plug it in again, and join the group "
           "(sudo usermod -aG dialout $USER).";
}

} // namespace

std::string LinuxOpenAdvice(int status, const std::string &device) {
    // Only busy and permission failures get advice; every other status gives "".
    if (status == RS232_ERR_BUSY)
        return holderAdvice(device);
    if (status == RS232_ERR_PERMISSION)
        return accessAdvice(device);
    return {};
}
