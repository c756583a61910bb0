// The libmodbus RTU slave (address 1) on its pseudo-terminal: receives requests, logs
// them, and lets the controller answer the ones it accepts.
#pragma once

#include "controller.h"

#include <modbus.h> // libmodbus

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qensim {

// A request as the controller received it.
struct Request {
    int function;
    int address;
    int countOrValue; // register count for reads, the value for writes
    long long atMs;   // steady-clock milliseconds
    bool answered;
};

class Server {
  public:
    explicit Server(Controller &controller) : controller_(controller) {}
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Opens the slave on device (the far end of a pseudo-terminal).
    bool open(const std::string &device, std::string *error);
    // Serves until running goes false; the live data moves every 100 ms meanwhile.
    void serve(const std::atomic<bool> &running);

    int requestsSeen() const { return requests_; }
    int repliesSent() const { return replies_; }
    int writesTo(int address) const;
    std::vector<Request> requests() const;

  private:
    Controller &controller_;
    modbus_t *ctx_ = nullptr;
    mutable std::mutex mutex_;
    std::map<int, int> writes_;
    std::vector<Request> log_;
    std::atomic<int> requests_{0};
    std::atomic<int> replies_{0};
};

} // namespace qensim
