/*
 * Runs the libmodbus RTU slave: open creates slave 1 at 19200 baud, odd parity, 8 data bits and 1
 * stop bit, and serve then receives requests in a loop, logs each one and lets the controller
 * answer those it accepts. serve writes the log and the per-register write counts under mutex_,
 * and the counters are atomic, so other threads can read them while serving goes on.
 */
#include "server.h"

#include <cerrno>
#include <chrono>

namespace qensim {

using Clock = std::chrono::steady_clock;

Server::~Server() {
    if (ctx_) {
        modbus_close(ctx_);
        modbus_free(ctx_);
    }
}

bool Server::open(const std::string &device, std::string *error) {
    ctx_ = modbus_new_rtu(device.c_str(), 19200, 'O', 8, 1);
    if (!ctx_) {
        *error = "cannot create the Modbus slave";
        return false;
    }
    modbus_set_slave(ctx_, 1);
    if (modbus_connect(ctx_) != 0) {
        *error = std::string("cannot open the Modbus slave: ") + modbus_strerror(errno);
        modbus_free(ctx_);
        ctx_ = nullptr;
        return false;
    }
    // A 100 ms indication timeout makes modbus_receive return even when the line is idle, so the
    // loop still checks running and ticks the controller.
    modbus_set_indication_timeout(ctx_, 0, 100000);
    return true;
}

void Server::serve(const std::atomic<bool> &running) {
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    auto lastTick = Clock::now();
    while (running) {
        int rc = modbus_receive(ctx_, query);
        if (Clock::now() - lastTick >= std::chrono::milliseconds(100)) {
            controller_.tick();
            lastTick = Clock::now();
        }
        if (rc <= 0) {
            // A timeout is the normal idle case; any other receive error flushes the unread bytes
            // so the next receive begins at a new frame.
            if (rc < 0 && errno != ETIMEDOUT)
                modbus_flush(ctx_);
            continue;
        }
        ++requests_;
        int function = query[1];
        // Address and count or value are big-endian in bytes 2 to 5: 01 03 00 10 00 02 gives
        // function 3, address 16, count 2.
        int address = query[2] << 8 | query[3];
        int value = query[4] << 8 | query[5];
        long long now =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
                .count();
        bool answer = controller_.accepts(function, address, value);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            log_.push_back(Request{function, address, value, now, answer});
            // Only answered writes of a single register (function 6) are counted.
            if (answer && function == 6)
                ++writes_[address];
        }
        if (!answer)
            continue;
        controller_.answer(ctx_, query, rc);
        ++replies_;
    }
}

int Server::writesTo(int address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = writes_.find(address);
    return it == writes_.end() ? 0 : it->second;
}

std::vector<Request> Server::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

} // namespace qensim
