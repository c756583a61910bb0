/*
 * Looks for the controller on serial and network ports and reports, for each port, what answered
 * or what got in the way. ProbeCandidates gathers the devices and ProbePorts walks through them in
 * order. ProbePort screens each device in turn (held by the link, not a device, busy, refused) and
 * only then opens it on a port number from probeSlot. probeOpen runs two exchanges, the password
 * write and then the read of the first table; each flushes stale input, sends one frame and
 * gathers the reply until its expected length is met or the second runs out. The stop flag is
 * checked between candidates and at least every 50 ms while waiting, and each opened port is
 * closed again after its probe.
 */
#include "tools/link/port_finder.h"

#include "modbus/modbus.h"
#include "modbus/modbusCRC.h"
#include "platform/linux_ports.h"
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "registers/dataitem.h"
#include "serial/line_settings.h"
#include "serial/link.h"
#include "tools/link/port_memory.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Counted from the end of exchange's write, not from the opening.
constexpr int REPLY_WITHIN_MS = 1000;
// After an opening, a reply to somebody's earlier request may still come: let it pass.
constexpr int SETTLE_MS = 50;
// Sizes asked of OpenComConfig for both the input and the output queue.
constexpr int QUEUE = 512;

// A port number of the probe's own, not the one the link has open.
int probeSlot() {
    // With the link open on RS232_MAX_PORT the probe takes RS232_MAX_PORT - 1; in every other
    // case, a closed link included, it takes RS232_MAX_PORT.
    bool linkOpen = TheLink().comConfigure_success_flag() == 1;
    return linkOpen && TheLink().active_comselect() == RS232_MAX_PORT ? RS232_MAX_PORT - 1
                                                                      : RS232_MAX_PORT;
}

// Equal strings always match; otherwise both canonical paths must agree, and an empty one never
// matches, so two paths that cannot be resolved count as the same only when written alike.
bool sameDevice(const std::string &a, const std::string &b) {
    std::string ca = CanonicalDevicePath(a), cb = CanonicalDevicePath(b);
    return a == b || (!ca.empty() && ca == cb);
}

// Only while the link's configure success flag is 1 is its selected port's device compared;
// otherwise no device counts as held by the link.
bool openByTheLink(const std::string &device) {
    return TheLink().comConfigure_success_flag() == 1 &&
           sameDevice(SerialDeviceForPort(TheLink().active_comselect()), device);
}

// The group that owns the device node, for the permission hint; "dialout" when stat fails or the
// group id has no entry.
std::string deviceGroup(const std::string &device) {
    struct stat info {};
    if (stat(device.c_str(), &info) != 0)
        return "dialout";
    const group *g = getgrgid(info.st_gid);
    return g ? g->gr_name : "dialout";
}

// Two holders give "a (pid 10), b (pid 11)"; if none are found the text falls back to "another
// program".
std::string holdersText(const std::string &device) {
    std::string names;
    for (const DeviceHolder &holder : FindDeviceHolders(device))
        names +=
            (names.empty() ? "" : ", ") + holder.name + " (pid " + std::to_string(holder.pid) + ")";
    return names.empty() ? "another program" : names;
}

// What stands at path when it is no serial device at all; "" for a device (or a link to
// one), which the opening then judges.
std::string notADevice(const std::string &path) {
    // stat follows symbolic links, so a link to a device is judged by its target.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "nothing there: no such device" : std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "a directory, not a serial device";
    if (S_ISREG(info.st_mode))
        return "a regular file, not a serial device";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO (named pipe), not a serial device";
    if (S_ISSOCK(info.st_mode))
        return "a socket, not a serial device";
    if (S_ISBLK(info.st_mode))
        return "a block device (a disk), not a serial device";
    // Only character devices get this far; an empty class or "tty" passes, and the opening decides
    // the rest.
    std::string kind = DeviceClass(path);
    if (!kind.empty() && kind != "tty")
        return "a device of the kind \"" + kind + "\", not a serial device";
    return {};
}

// A null pointer means the probe is never stopped.
bool stopped(const std::atomic<bool> *stop) {
    return stop && stop->load();
}

// Sends the request and waits for a whole reply within a second: its length, 0 for none,
// -1 for bytes that are no reply to it.
int exchange(int slot, const unsigned char *request, unsigned char *reply,
             const std::atomic<bool> *stop) {
    // Bytes already waiting are dropped so that they are not taken as the reply to this request.
    FlushInQ(slot);
    if (ComWrt(slot, reinterpret_cast<const char *>(request), REQUEST_FRAME_LENGTH) !=
        REQUEST_FRAME_LENGTH)
        return -1;
    long long until = MonotonicClockMs() + REPLY_WITHIN_MS;
    int count = 0;
    while (!stopped(stop)) {
        long long left = until - MonotonicClockMs();
        if (left <= 0)
            break;
        // Waits in slices of at most 50 ms so a raised stop is seen quickly; a slice with no input
        // goes back to the deadline check.
        if (ComWaitForInput(slot, static_cast<int>(std::min<long long>(left, 50))) <= 0)
            continue;
        int got = ComRd(slot, reinterpret_cast<char *>(reply) + count, MODBUS_BUFFER_SIZE - count);
        if (got < 0)
            return -1;
        count += got;
        // 0 means the bytes cannot be a reply to this request, a positive value is the reply's
        // full length, and anything else keeps reading.
        int wanted = ExpectedReplyLength(request, reply, count);
        // Filling the buffer up to its last byte is also taken as no reply.
        if (wanted == 0 || count > MODBUS_BUFFER_SIZE - 1)
            return -1;
        // Bytes beyond the expected length make the whole reply count as wrong.
        if (wanted > 0 && count >= wanted)
            return count == wanted ? count : -1;
    }
    // On time-out or stop, nothing received means "no answer" (0) and part of a reply means -1.
    return count == 0 ? 0 : -1;
}

bool checksumHolds(const unsigned char *frame, int length) {
    // The CRC covers everything but the last two bytes, which must hold its high byte and then its
    // low byte; length must be at least 2.
    uint16_t check = modrtuChecksum(frame, length - 2);
    return frame[length - 2] == (check >> 8) && frame[length - 1] == (check & 0xFF);
}

// result arrives with device and description set and leaves with answer and text set. The port at
// slot must already be open, and the caller closes it.
ProbeResult probeOpen(ProbeResult result, int slot, const std::atomic<bool> *stop) {
    LineSettings line;
    std::this_thread::sleep_for(std::chrono::milliseconds(SETTLE_MS));
    unsigned char request[REQUEST_FRAME_LENGTH], reply[MODBUS_BUFFER_SIZE];
    BuildRequestFrame(request, FUNCTION_WRITE_REGISTER, COMMUNICATION_PASSWORD_ADDRESS,
                      COMMUNICATION_PASSWORD);
    // This length is used only to tell silence from a device that answered the password but not
    // the read.
    int passwordReply = exchange(slot, request, reply, stop);
    // The frame gap, and more, before the read.
    std::this_thread::sleep_for(std::chrono::microseconds(line.frameGapUs() * 2));
    BuildRequestFrame(request, FUNCTION_READ_REGISTERS, DATAITEM1_ADDRESS, DATAITEM1_NUM);
    // If stop was raised during the password exchange, the read is skipped and counts as 0.
    int length = stopped(stop) ? 0 : exchange(slot, request, reply, stop);
    // Checked in order: nothing at all, the password alone, -1 or a bad CRC, an exception, a wrong
    // slave or length, and otherwise the controller. A -1 from a failed write also falls into the
    // third case.
    if (length == 0 && passwordReply == 0) {
        result.answer = ProbeAnswer::NoAnswer;
        result.text = "no answer";
    } else if (length == 0) {
        result.answer = ProbeAnswer::WrongAnswer;
        result.text = "answered the password, but not the read of the first parameter table";
    } else if (length <= 0 || !checksumHolds(reply, length)) {
        result.answer = ProbeAnswer::WrongAnswer;
        result.text = "something answered, but not as the controller does (another device, "
                      "or another speed)";
    } else if (FrameView(reply).isException()) {
        result.answer = ProbeAnswer::WrongAnswer;
        result.text = "answered with exception " +
                      std::to_string(FrameView(reply).exceptionCode()) +
                      ": not the controller's first parameter table";
    } else if (FrameView(reply).slave() != MODBUS_SLAVE_ADDRESS ||
               length != ReadReplyLength(DATAITEM1_NUM)) {
        result.answer = ProbeAnswer::WrongAnswer;
        result.text = "a reply from slave " + std::to_string(FrameView(reply).slave()) + " of " +
                      std::to_string(length) + " bytes: not the controller's";
    } else {
        result.answer = ProbeAnswer::Controller;
        result.text = "controller answered";
    }
    return result;
}

} // namespace

// Named devices are used as given, in order and with empty descriptions, and no scan runs;
// otherwise the scanned serial ports come first, then the remembered network ports.
std::vector<ProbeCandidate> ProbeCandidates(const std::vector<std::string> &named) {
    std::vector<ProbeCandidate> candidates;
    if (!named.empty()) {
        for (const std::string &device : named)
            candidates.push_back({device, ""});
        return candidates;
    }
    for (const SerialPortInfo &port : ScanLinuxSerialPorts())
        candidates.push_back({port.device, port.description});
    for (const std::string &device : RememberedNetworkPorts())
        candidates.push_back({device, "network port"});
    return candidates;
}

// The checks run in order and each one returns early, so only a successful open reaches probeOpen,
// and CloseCom is only ever called on a slot that opened.
ProbeResult ProbePort(const ProbeCandidate &candidate, const std::atomic<bool> *stop) {
    ProbeResult result{candidate.device, candidate.description, ProbeAnswer::NoAnswer, ""};
    if (openByTheLink(candidate.device)) {
        result.answer = ProbeAnswer::OpenHere;
        result.text = "open in this program now (COM CONFIGURE)";
        return result;
    }
    // Network ports skip the file-system checks, since they are no path to stat.
    std::string notDevice = IsNetworkPort(candidate.device) ? "" : notADevice(candidate.device);
    if (!notDevice.empty()) {
        result.answer = ProbeAnswer::CannotOpen;
        result.text = notDevice;
        return result;
    }
    int slot = probeSlot();
    LineSettings line; // the controller's: 19200 8O1
    int status = OpenComConfig(slot, candidate.device.c_str(), line.baud, line.parity,
                               line.dataBits, line.stopBits, QUEUE, QUEUE);
    // A busy port is reported with the programs holding it, and it is never probed.
    if (status == RS232_ERR_BUSY) {
        result.answer = ProbeAnswer::InUse;
        result.text = "in use by " + holdersText(candidate.device);
        return result;
    }
    // deviceGroup stats the device once for each of the two mentions in the hint.
    if (status == RS232_ERR_PERMISSION) {
        result.answer = ProbeAnswer::NoAccess;
        result.text = "permission denied: join group " + deviceGroup(candidate.device) +
                      " (sudo usermod -aG " + deviceGroup(candidate.device) +
                      " $USER, then log in again)";
        return result;
    }
    if (status != RS232_OK) {
        result.answer = ProbeAnswer::CannotOpen;
        result.text = "cannot open: " + RS232ErrorText(status);
        return result;
    }
    result = probeOpen(result, slot, stop);
    CloseCom(slot);
    return result;
}

std::vector<ProbeResult>
ProbePorts(const std::vector<ProbeCandidate> &candidates, const std::atomic<bool> *stop,
           const std::function<void(size_t, const ProbeCandidate &)> &progress) {
    std::vector<ProbeResult> results;
    // stop is checked before each candidate, so a stopped run returns fewer results than
    // candidates; progress gets the index before that candidate is probed.
    for (size_t i = 0; i < candidates.size() && !stopped(stop); ++i) {
        if (progress)
            progress(i, candidates[i]);
        results.push_back(ProbePort(candidates[i], stop));
    }
    return results;
}

std::string FirstAnsweringDevice(const std::vector<ProbeResult> &results) {
    // Results keep candidate order, so the earliest candidate that reached the controller wins.
    for (const ProbeResult &result : results)
        if (result.answered())
            return result.device;
    return {};
}
