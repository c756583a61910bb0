#include "relay.h"

#include "pty.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace qensim {
namespace {

const struct {
    Fault fault;
    const char *name;
} faultNames[] = {
    {Fault::None, "none"},           {Fault::Drop, "drop"},
    {Fault::Delay, "delay"},         {Fault::Split, "split"},
    {Fault::Corrupt, "corrupt"},     {Fault::OtherSlave, "other-slave"},
    {Fault::Exception, "exception"}, {Fault::Silent, "silent"},
};

// The CRC on the wire (low-order byte first), for replies the relay makes up itself.
void appendCrc(std::vector<unsigned char> &frame) {
    uint16_t crc = 0xFFFF;
    for (unsigned char byte : frame) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    frame.push_back(static_cast<unsigned char>(crc & 0xFF));
    frame.push_back(static_cast<unsigned char>(crc >> 8));
}

void waitFor(const std::atomic<int> &done, const std::atomic<bool> &running) {
    while (running && done == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

bool ParseFault(const std::string &name, Fault *fault) {
    for (const auto &f : faultNames)
        if (name == f.name) {
            *fault = f.fault;
            return true;
        }
    return false;
}

const char *FaultName(Fault fault) {
    for (const auto &f : faultNames)
        if (fault == f.fault)
            return f.name;
    return "?";
}

Relay::Relay(RelayOptions options) : options_(std::move(options)), wire_(options_) {
    setFault(options_.fault, options_.faultEvery);
}

Relay::~Relay() {
    close();
}

bool Relay::open(int slaveMaster, std::string *error) {
    slaveMaster_ = slaveMaster;
    return openToolSide(error);
}

void Relay::close() {
    closeToolSide();
    removeOwnLink();
}

// The link is removed only while it is still ours: a second simulator may have made the
// same name point at its own device since.
void Relay::removeOwnLink() {
    char target[4096];
    ssize_t n =
        options_.link.empty() ? -1 : readlink(options_.link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == toolDevice_)
        unlink(options_.link.c_str());
}

bool Relay::openToolSide(std::string *error) {
    toolMaster_ = OpenPseudoTerminal(&toolDevice_, error);
    if (toolMaster_ < 0)
        return false;
    // Raw mode (no echo) for the tool's side, set through our end: the simulator keeps no
    // handle on the tool's device, so the tool finds nobody else holding it.
    MakeRaw(toolMaster_);
    if (!options_.link.empty()) {
        unlink(options_.link.c_str());
        if (symlink(toolDevice_.c_str(), options_.link.c_str()) != 0) {
            *error = "cannot create " + options_.link + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

void Relay::closeToolSide() {
    if (toolMaster_ >= 0)
        ::close(toolMaster_);
    toolMaster_ = -1;
}

std::string Relay::devicePath() const {
    return options_.link.empty() ? toolDevice_ : options_.link;
}

void Relay::unplug(const std::atomic<bool> &running) {
    plugDone_ = 0;
    plugRequest_ = 1;
    waitFor(plugDone_, running);
}

void Relay::replug(const std::atomic<bool> &running) {
    plugDone_ = 0;
    plugRequest_ = 2;
    waitFor(plugDone_, running);
}

void Relay::setFault(Fault fault, int every) {
    faultEvery_ = std::max(1, every);
    faultMode_ = static_cast<int>(fault);
}

// A reply (or a piece of one) onto the line: handed to the tool at the pace of the line
// and in the adapter's chunks.
void Relay::sendToTool(const unsigned char *data, size_t size, const std::atomic<bool> &running) {
    for (const Delivery &d : wire_.reply(size)) {
        std::this_thread::sleep_until(d.at);
        size_t done = 0;
        while (done < d.count && running) {
            ssize_t n = write(toolMaster_, data + d.from + done, d.count - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// A whole reply from the slave: passed on, spoilt if asked to.
void Relay::passOn(std::vector<unsigned char> &reply, const std::atomic<bool> &running) {
    auto fault = static_cast<Fault>(faultMode_.load());
    bool spoil =
        fault == Fault::Silent || (fault != Fault::None && ++replyCount_ % faultEvery_ == 0);
    if (!spoil) {
        sendToTool(reply.data(), reply.size(), running);
        return;
    }
    switch (fault) {
    case Fault::None:
    case Fault::Drop:
    case Fault::Silent:
        break;
    case Fault::Delay:
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.delayMs));
        sendToTool(reply.data(), reply.size(), running);
        break;
    case Fault::Split: {
        size_t third = std::max<size_t>(1, reply.size() / 3);
        for (size_t at = 0; at < reply.size(); at += third) {
            if (at > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(options_.gapMs));
            sendToTool(reply.data() + at, std::min(third, reply.size() - at), running);
        }
        break;
    }
    case Fault::Corrupt:
        reply[reply.size() / 2] ^= 0x5A;
        sendToTool(reply.data(), reply.size(), running);
        break;
    case Fault::OtherSlave:
        reply[0] = 2;
        reply.resize(reply.size() - 2);
        appendCrc(reply);
        sendToTool(reply.data(), reply.size(), running);
        break;
    case Fault::Exception: {
        std::vector<unsigned char> exception = {reply[0],
                                                static_cast<unsigned char>(reply[1] | 0x80), 0x04};
        appendCrc(exception);
        sendToTool(exception.data(), exception.size(), running);
        break;
    }
    }
}

void Relay::run(const std::atomic<bool> &running) {
    std::vector<unsigned char> reply;
    while (running) {
        if (int request = plugRequest_.exchange(0)) {
            // Unplugged, the device is gone, link and all, as an adapter's is: nothing
            // else can turn up under its name meanwhile.
            closeToolSide();
            removeOwnLink();
            if (request == 2) {
                std::string error;
                openToolSide(&error);
            }
            plugDone_ = 1;
        }
        pollfd fds[2] = {{toolMaster_, POLLIN, 0}, {slaveMaster_, POLLIN, 0}};
        int ready = poll(fds, 2, reply.empty() ? 20 : 3);
        if (ready < 0 && errno != EINTR)
            break;
        // Hung up: the tool has closed the device. Nothing to read until it opens it again.
        if ((fds[0].revents & POLLHUP) && !(fds[0].revents & POLLIN) &&
            !(fds[1].revents & POLLIN) && reply.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        unsigned char buffer[512];
        if (toolMaster_ >= 0 && (fds[0].revents & POLLIN)) {
            ssize_t n = read(toolMaster_, buffer, sizeof buffer);
            if (n > 0) {
                WireClock::duration onLine;
                bool heard = wire_.requestBytes(static_cast<size_t>(n), &onLine);
                std::this_thread::sleep_for(onLine);
                if (heard) { // else: the controller was still turning the bus round
                    ssize_t ignored = write(slaveMaster_, buffer, static_cast<size_t>(n));
                    (void)ignored;
                }
            }
        }
        if (fds[1].revents & POLLIN) {
            ssize_t n = read(slaveMaster_, buffer, sizeof buffer);
            if (n > 0) {
                reply.insert(reply.end(), buffer, buffer + n);
                continue; // gather the rest of the reply first
            }
        }
        if (!reply.empty() && toolMaster_ >= 0)
            passOn(reply, running);
        reply.clear();
    }
}

std::string Relay::lineSettings() const {
    return LineSettingsSet(toolMaster_);
}

} // namespace qensim
