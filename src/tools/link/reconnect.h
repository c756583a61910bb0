// Brings a lost port back: when the open port is lost (a read or write failed, the adapter
// was pulled), it watches for the same adapter to return, under the same device path or
// the same /dev/serial/by-id name, and opens it again as "Configure" does. A port the
// user closed stays closed. Ticked on the UI thread.
#pragma once

#include "tools/link/link_status.h"

#include <functional>
#include <string>

class ReconnectWatcher {
  public:
    // beforeReopen: called (and the reopen put off to a later tick while it returns false)
    // when the adapter is back, to clear what stands in the way (a popup on screen).
    explicit ReconnectWatcher(std::function<bool()> beforeReopen = {})
        : beforeReopen_(std::move(beforeReopen)) {}

    void tick();
    PortStatus status() const { return status_; }
    // The device of the port last opened, and what else the watcher has to say ("in use by
    // ModemManager (pid 812)").
    const std::string &device() const { return device_; }
    const std::string &note() const { return note_; }

  private:
    void readJournal();
    std::string returnedDevice() const;
    void reopen(const std::string &device);

    std::function<bool()> beforeReopen_;
    uint64_t seen_ = 0;
    PortStatus status_ = PortStatus::Closed;
    std::string device_;
    std::string stableName_;
    std::string note_;
};
