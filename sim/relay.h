// The wire between the tool and the controller: copies bytes between the tool's
// pseudo-terminal and the slave's, at the pace of a 19200-baud line if asked, and spoils
// replies the way real wiring does. It can also pull the cable and plug it back in.
#pragma once

#include "wire.h"

#include <atomic>
#include <string>
#include <vector>

namespace qensim {

enum class Fault {
    None,
    Drop,       // the reply is lost
    Delay,      // the reply comes late (delayMs)
    Split,      // the reply comes in three pieces, gapMs apart
    Corrupt,    // one byte of the reply is damaged
    OtherSlave, // the reply claims to come from slave 2
    Exception,  // the controller answers with exception 4 (slave device failure)
    Silent,     // nothing is answered at all
};

bool ParseFault(const std::string &name, Fault *fault);
const char *FaultName(Fault fault);

struct RelayOptions : WireOptions {
    Fault fault = Fault::None;
    int faultEvery = 1; // spoil every Nth reply
    int delayMs = 300;
    int gapMs = 50;
    std::string link; // if set: a symbolic link to the tool's device, kept across replugs
};

class Relay {
  public:
    explicit Relay(RelayOptions options);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    // Creates the tool's pseudo-terminal (and the link). slaveMaster is our end of the
    // slave's pseudo-terminal.
    bool open(int slaveMaster, std::string *error);
    // Relays until running goes false.
    void run(const std::atomic<bool> &running);
    void close();

    // The device the tool opens: the link if one was asked for.
    std::string devicePath() const;
    // Served by the relay's own thread; they return once it is done.
    void unplug(const std::atomic<bool> &running);
    void replug(const std::atomic<bool> &running);
    void setFault(Fault fault, int every);
    // What the line has carried so far.
    WireStats wireStats() const { return wire_.stats(); }
    // The line settings the tool's side set on its device (pty.h).
    std::string lineSettings() const;

  private:
    bool openToolSide(std::string *error);
    void closeToolSide();
    void removeOwnLink();
    void sendToTool(const unsigned char *data, size_t size, const std::atomic<bool> &running);
    void passOn(std::vector<unsigned char> &reply, const std::atomic<bool> &running);

    RelayOptions options_;
    Wire wire_;
    std::string toolDevice_;
    int toolMaster_ = -1; // our end of the tool's pseudo-terminal
    int slaveMaster_ = -1;
    int replyCount_ = 0;
    std::atomic<int> faultMode_{0};
    std::atomic<int> faultEvery_{1};
    std::atomic<int> plugRequest_{0}; // 1 = unplug, 2 = replug, served by run()
    std::atomic<int> plugDone_{0};
};

} // namespace qensim
