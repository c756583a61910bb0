// Brings a lost port back: when the open port is lost (a read or write failed, the adapter
// was pulled), it watches for the same adapter to return, under the same device path or
// the same /dev/serial/by-id name (a network port: for its server to take a connection
// again), and opens it again as "Configure" does. A port the
// user closed stays closed. Ticked on the UI thread. Where the port stands is the link's
// to say; the watcher only adds the reopening and its note.
#pragma once

#include "tools/link/link_status.h"

#include <memory>
#include <string>

class ServerProbe;

class ReconnectWatcher {
  public:
    ReconnectWatcher();
    ~ReconnectWatcher();
    void tick();
    PortStatus status() const;
    // The device of the port last opened, and what else the watcher has to say ("in use by
    // ModemManager (pid 812)").
    const std::string &device() const { return device_; }
    const std::string &note() const { return note_; }

  private:
    void followLink();
    std::string returnedDevice();
    void reopen(const std::string &device);

    bool reopening_ = false;
    std::string device_;
    std::string stableName_;
    std::string note_;
    std::unique_ptr<ServerProbe> probe_; // while a network port's server is away
};
