// Finds the controller's port: each candidate device is opened at the controller's
// settings (19200 8O1), sent the password write and one read of the first parameter
// table, and kept if a valid reply to the read comes within a second. A device another
// program holds is named and left alone; nothing but the password is ever written. The
// probe opens a port number of its own and never touches the port the link has open.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

enum class ProbeAnswer {
    Controller,  // a valid reply to the table read
    NoAnswer,    // nothing within a second
    WrongAnswer, // bytes came, but not a valid reply (another device, another speed)
    InUse,       // another program holds it: not opened
    OpenHere,    // the link has it open now: not probed
    NoAccess,    // the system refused us
    CannotOpen,  // any other failure to open
};

struct ProbeResult {
    std::string device;
    std::string description; // "FT232R USB UART", or ""
    ProbeAnswer answer = ProbeAnswer::NoAnswer;
    std::string text; // "controller answered", "in use by ModemManager", ...
    bool answered() const { return answer == ProbeAnswer::Controller; }
};

struct ProbeCandidate {
    std::string device;
    std::string description;
};

// The devices named (in order); with none, the system's serial devices, USB adapters first,
// then the network ports added in the window.
std::vector<ProbeCandidate> ProbeCandidates(const std::vector<std::string> &named);

// Probes one device. stop, if set, ends the waiting early (the result then "no answer").
ProbeResult ProbePort(const ProbeCandidate &candidate, const std::atomic<bool> *stop = nullptr);

// Probes each in turn; progress(i, candidate) before candidate i.
std::vector<ProbeResult>
ProbePorts(const std::vector<ProbeCandidate> &candidates, const std::atomic<bool> *stop = nullptr,
           const std::function<void(size_t, const ProbeCandidate &)> &progress = nullptr);

// The first device that answered, or "".
std::string FirstAnsweringDevice(const std::vector<ProbeResult> &results);
