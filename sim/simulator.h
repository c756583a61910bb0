// qensim: the motor controller as the tool sees it, on a pseudo-terminal.
//
// A libmodbus RTU slave (address 1) sits on one pseudo-terminal; a relay copies bytes
// between it and a second pseudo-terminal whose device the tool opens. The relay can
// emulate the line speed and spoil replies the way real wiring does.
#pragma once

#include "controller.h"
#include "relay.h"
#include "server.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qensim {

struct Options : RelayOptions {
    bool requirePassword = true;
};

class Simulator {
  public:
    explicit Simulator(Options options = {});
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Creates the pseudo-terminals and starts serving. false with a reason on failure.
    bool start(std::string *error);
    // Stops serving and closes the tool's side: the device goes away.
    void stop();
    // The device the tool opens: the link if one was asked for.
    std::string devicePath() const { return relay_.devicePath(); }
    // The cable is pulled: the tool's device hangs up. replug() brings a new device
    // behind the same link.
    void unplug() { relay_.unplug(running_); }
    void replug() { relay_.replug(running_); }

    // Register access (raw 16-bit words).
    uint16_t reg(int address) const { return controller_.reg(address); }
    void setReg(int address, uint16_t value) { controller_.setReg(address, value); }
    // Live data stops moving (tests set fixed values), or moves again.
    void freezeLiveData(bool frozen) { controller_.freeze(frozen); }

    void setFault(Fault fault, int every = 1) { relay_.setFault(fault, every); }
    // Writes to address are refused with exception 3 (or taken again).
    void refuseWrites(int address, bool refused = true) { controller_.refuse(address, refused); }
    void setDefects(const Controller::Defects &defects) { controller_.setDefects(defects); }
    Controller::Defects defects() const { return controller_.defects(); }
    bool unlocked() const { return controller_.unlocked(); }
    void lock() { controller_.lock(); }
    int requestsSeen() const { return server_.requestsSeen(); }
    int repliesSent() const { return server_.repliesSent(); }
    // Write requests answered per register, for tests.
    int writesTo(int address) const { return server_.writesTo(address); }
    // Every request received so far, in order.
    std::vector<Request> requests() const { return server_.requests(); }
    // What the line has carried: requests, those lost within the turnaround, the silence
    // before each.
    WireStats wireStats() const { return relay_.wireStats(); }
    // The line settings the tool (or a device server in front of it) set on the device.
    std::string lineSettings() const { return relay_.lineSettings(); }

  private:
    Controller controller_;
    Server server_;
    Relay relay_;
    int slaveMaster_ = -1; // our end of the libmodbus pseudo-terminal
    std::thread serving_;
    std::thread relaying_;
    std::atomic<bool> running_{false};
};

} // namespace qensim
