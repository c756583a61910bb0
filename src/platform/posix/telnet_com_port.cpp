/*
 * Implements the client side of Telnet with COM-port control. start sends every option offer and
 * the four line settings in one write, then feeds the replies through takeData until each setting
 * has an answer, the server refuses COM-port control, or the time runs out, and compares each
 * answer with what was asked. takeData is a state machine whose state persists in state_ across
 * calls, so a command split between reads is finished on the next read. It answers option requests
 * through option, and it collects subnegotiations in sub_ for subnegotiation to record in
 * answers_. escaped doubles 0xFF on the way out.
 */
#include "platform/telnet_com_port.h"

#include "platform/rs232lib.h"
#include "platform/runtime.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

// Telnet (RFC 854, 855) and its COM-port option (RFC 2217).
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr unsigned char BINARY = 0, SUPPRESS_GO_AHEAD = 3, COM_PORT = 44;
constexpr unsigned char SET_BAUDRATE = 1, SET_DATASIZE = 2, SET_PARITY = 3, SET_STOPSIZE = 4;
// SET_BAUDRATE (1) is answered with code 101, SET_STOPSIZE (4) with 104.
constexpr int SERVER_ANSWER = 100; // the server answers a command with its code + 100

// BINARY and SUPPRESS_GO_AHEAD go both ways; COM_PORT only on our side, because option declines
// the server's WILL COM_PORT.
bool wanted(unsigned char option) {
    return option == BINARY || option == SUPPRESS_GO_AHEAD || option == COM_PORT;
}

bool sendAll(int fd, const std::string &bytes) {
    size_t done = 0;
    // On a full socket buffer it retries in 10 ms polls for up to 1 s in all; a zero write, any
    // other error or the deadline gives false.
    long long deadline = MonotonicClockMs() + 1000;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && MonotonicClockMs() < deadline) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 10);
        } else {
            return false;
        }
    }
    return true;
}

// A COM-port command with its value (big-endian, Telnet's escape applied).
std::string command(unsigned char code, long value, int bytes) {
    std::string text{static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(COM_PORT),
                     static_cast<char>(code)};
    // Most significant byte first: 9600 in 4 bytes is 00 00 25 80; a value byte of 255 is doubled.
    for (int i = bytes - 1; i >= 0; --i) {
        auto byte = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
        text += static_cast<char>(byte);
        if (byte == IAC)
            text += static_cast<char>(IAC);
    }
    text += {static_cast<char>(IAC), static_cast<char>(SE)};
    return text;
}

// The parity codes start sends: 1 for none, 2 for odd, 3 for even.
const char *parityName(long code) {
    switch (code) {
    case 1:
        return "no parity";
    case 2:
        return "odd parity";
    case 3:
        return "even parity";
    default:
        return "another parity";
    }
}

} // namespace

std::string TelnetComPort::escaped(const char *data, int count) {
    std::string bytes;
    // Two extra bytes of room before any growth; each 0xFF in the data adds one more.
    bytes.reserve(static_cast<size_t>(count) + 2);
    for (int i = 0; i < count; ++i) {
        bytes += data[i];
        if (static_cast<unsigned char>(data[i]) == IAC)
            bytes += static_cast<char>(IAC);
    }
    return bytes;
}

void TelnetComPort::option(int fd, unsigned char verb, unsigned char option) {
    // What we want, agreed to; everything else declined. A side already in the state asked
    // for is not answered again (RFC 854), so nothing loops.
    unsigned char answer = 0;
    if (verb == DO && wanted(option))
        answer = ours_.insert(option).second ? WILL : 0;
    else if (verb == DO)
        answer = WONT;
    else if (verb == WILL && wanted(option) && option != COM_PORT)
        answer = theirs_.insert(option).second ? DO : 0;
    else if (verb == WILL)
        answer = DONT;
    // A refusal in either direction ends start's wait with RS232_ERR_BAD_SETTING.
    if (option == COM_PORT && (verb == DONT || verb == WONT))
        refused_ = true;
    if (answer != 0)
        sendAll(fd, std::string{static_cast<char>(IAC), static_cast<char>(answer),
                                static_cast<char>(option)});
}

void TelnetComPort::subnegotiation() {
    // Only server answers (codes above 100) are kept; requests and other codes are dropped.
    if (sub_.size() < 2 || sub_[0] != COM_PORT || sub_[1] <= SERVER_ANSWER)
        return;
    long value = 0;
    // The value bytes follow the code, most significant first: 101 00 00 25 80 records 9600 under
    // 101. A later answer for the same code replaces the earlier one.
    for (size_t i = 2; i < sub_.size(); ++i)
        value = (value << 8) | sub_[i];
    answers_[sub_[1]] = value;
}

int TelnetComPort::takeData(int fd, unsigned char *bytes, int count) {
    int kept = 0;
    // Data is compacted in place; kept never passes i, so no unread byte is overwritten.
    for (int i = 0; i < count; ++i) {
        unsigned char b = bytes[i];
        switch (state_) {
        case State::Data:
            if (b == IAC)
                state_ = State::Command;
            else
                bytes[kept++] = b;
            break;
        case State::Command:
            state_ = State::Data;
            if (b == IAC) {
                bytes[kept++] = b; // an escaped 0xFF
            } else if (b >= WILL && b <= DONT) {
                verb_ = b;
                state_ = State::Option;
            } else if (b == SB) {
                sub_.clear();
                state_ = State::Sub;
            } // anything else (no operation, go ahead, ...) carries nothing for us
            break;
        case State::Option:
            option(fd, verb_, b);
            state_ = State::Data;
            break;
        case State::Sub:
            // Subnegotiation bytes beyond 64 are dropped, but parsing still runs on to IAC SE.
            if (b == IAC)
                state_ = State::SubCommand;
            else if (sub_.size() < 64)
                sub_.push_back(b);
            break;
        case State::SubCommand:
            if (b == SE) {
                subnegotiation();
                state_ = State::Data;
            } else {
                // IAC IAC inside a subnegotiation is one 255; IAC followed by anything else but SE
                // is dropped and the subnegotiation goes on.
                if (b == IAC && sub_.size() < 64)
                    sub_.push_back(b);
                state_ = State::Sub;
            }
            break;
        }
    }
    return kept;
}

int TelnetComPort::start(int fd, long baud, int parity, int dataBits, int stopBits, int timeoutMs,
                         std::string *why) {
    // parity 0 gives 1 (none), 1 gives 2 (odd), any other value gives 3 (even).
    long parityCode = parity == 0 ? 1 : parity == 1 ? 2 : 3;
    const std::map<int, long> asked = {{SET_BAUDRATE + SERVER_ANSWER, baud},
                                       {SET_DATASIZE + SERVER_ANSWER, dataBits},
                                       {SET_PARITY + SERVER_ANSWER, parityCode},
                                       {SET_STOPSIZE + SERVER_ANSWER, stopBits}};
    std::string hello;
    for (unsigned char o : {BINARY, SUPPRESS_GO_AHEAD, COM_PORT}) {
        hello += {static_cast<char>(IAC), static_cast<char>(WILL), static_cast<char>(o)};
        // Recording the offers first makes the server's DO or WILL in reply an agreement that
        // option does not answer again.
        ours_.insert(o);
    }
    for (unsigned char o : {BINARY, SUPPRESS_GO_AHEAD}) {
        hello += {static_cast<char>(IAC), static_cast<char>(DO), static_cast<char>(o)};
        theirs_.insert(o);
    }
    hello += command(SET_BAUDRATE, baud, 4) + command(SET_DATASIZE, dataBits, 1) +
             command(SET_PARITY, parityCode, 1) + command(SET_STOPSIZE, stopBits, 1);
    if (!sendAll(fd, hello)) {
        *why = "it closed the connection as the line was being set";
        return RS232_ERR_IO;
    }
    long long deadline = MonotonicClockMs() + timeoutMs;
    unsigned char buffer[512];
    // Notices the server sends of its own (line and modem state) are no answers.
    auto allAnswered = [&] {
        for (const auto &entry : asked)
            if (answers_.count(entry.first) == 0)
                return false;
        return true;
    };
    while (!allAnswered() && !refused_) {
        // The time left is worked out on each pass, so the whole wait stays within timeoutMs.
        int left = static_cast<int>(deadline - MonotonicClockMs());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            *why = "it took the connection but did not answer the COM-port settings: is it "
                   "set to telnet(rfc2217)? For a raw server, use tcp://";
            return RS232_ERR_NO_ANSWER;
        }
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            *why = "it closed the connection as the line was being set";
            return RS232_ERR_IO;
        }
        if (n > 0)
            takeData(fd, buffer, static_cast<int>(n)); // no data is due before a request
    }
    if (refused_) {
        *why = "the server does not offer COM-port control (RFC 2217); use tcp:// for a raw "
               "port";
        return RS232_ERR_BAD_SETTING;
    }
    // The map is ordered by code, so the first mismatch is reported in the order baud, data bits,
    // parity, stop bits. With 9600 asked and 19200 answered, why reads "the server set 19200 baud,
    // not 9600".
    for (const auto &[code, value] : asked) {
        // Every code is present here: the wait ends only when all are answered, and a refusal has
        // already returned.
        long set = answers_[code];
        if (set == value)
            continue;
        switch (code - SERVER_ANSWER) {
        case SET_BAUDRATE:
            *why = "the server set " + std::to_string(set) + " baud, not " + std::to_string(value);
            break;
        case SET_PARITY:
            *why = std::string("the server set ") + parityName(set) + ", not " + parityName(value);
            break;
        default:
            *why = "the server set " + std::to_string(set) + " where " + std::to_string(value) +
                   (code - SERVER_ANSWER == SET_DATASIZE ? " data bits" : " stop bits") +
                   " were asked for";
        }
        return RS232_ERR_BAD_SETTING;
    }
    return RS232_OK;
}
