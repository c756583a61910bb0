// A request queued on the link, and what became of it.
#pragma once

#include <cstdint>
#include <string>

// One Modbus request: a read of count registers from address (function 3), or a write of
// one register (function 6).
struct LinkRequest {
    int function = 0;
    int address = 0;
    int word = 0; // the register count of a read, the value (16 bits) of a write

    static LinkRequest read(int address, int count) { return {3, address, count}; }
    static LinkRequest write(int address, int value) { return {6, address, value & 0xFFFF}; }
    bool operator==(const LinkRequest &other) const {
        return function == other.function && address == other.address && word == other.word;
    }
};

using RequestTicket = uint64_t; // 0: none

enum class OutcomeReason {
    Accepted, // a read stored, a write echoed
    Refused,  // the controller answered with an exception
    Spoiled,  // an answer came that is not one (CRC, another slave, a parity error, ...)
    NoAnswer, // nothing complete within the 2000 ms time-out
    NotSent,  // it never went out: the port was not open, was lost or closed first, or
              // took fewer bytes than the frame has
    Lost,     // it went out, and the port was lost before its answer came
};

struct RequestOutcome {
    OutcomeReason reason = OutcomeReason::NotSent;
    int result = 0;   // the decoder's result code, for Accepted, Refused and Spoiled
    std::string text; // in words: "refused by the controller (illegal data value)"
};

// "written", "no answer", ...: the outcome's words for a write (reads say "read").
std::string OutcomeText(OutcomeReason reason, int result, bool write);

// A port opening, as the link reports it.
struct PortOpening {
    int status = 0;   // 0: open; otherwise the platform's status
    std::string text; // why it failed and what to do about it; "" when open
    bool ok() const { return status == 0; }
};
