/*
 * Wires the controller, server and relay together: start opens the slave's pseudo-terminal, gives
 * its master end to the relay and its device to the server, then runs each on its own thread. stop
 * joins both threads before closing the relay and the slave descriptor.
 */
#include "simulator.h"

#include "pty.h"

#include <unistd.h>

namespace qensim {

Simulator::Simulator(Options options)
    : controller_(options.requirePassword), server_(controller_), relay_(options) {}

Simulator::~Simulator() {
    stop();
}

bool Simulator::start(std::string *error) {
    std::string slaveDevice;
    slaveMaster_ = OpenPseudoTerminal(&slaveDevice, error);
    if (slaveMaster_ < 0)
        return false;
    // On failure no thread has started; slaveMaster_ stays open until stop, which the destructor
    // calls.
    if (!relay_.open(slaveMaster_, error) || !server_.open(slaveDevice, error))
        return false;
    running_ = true;
    serving_ = std::thread([this] { server_.serve(running_); });
    relaying_ = std::thread([this] { relay_.run(running_); });
    return true;
}

void Simulator::stop() {
    // The exchange makes a second stop skip the joins, so stop is harmless after a failed start.
    if (running_.exchange(false)) {
        serving_.join();
        relaying_.join();
    }
    relay_.close();
    if (slaveMaster_ >= 0)
        close(slaveMaster_);
    slaveMaster_ = -1;
}

} // namespace qensim
