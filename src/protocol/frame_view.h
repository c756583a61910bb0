// The protocol's constants and one view of a frame's fields, so no other code picks bytes
// out of a frame by their offsets.
#pragma once

#include <cstdint>

constexpr int MODBUS_SLAVE_ADDRESS = 1;
constexpr int FUNCTION_READ_REGISTERS = 3; // read holding registers
constexpr int FUNCTION_WRITE_REGISTER = 6; // write single register
constexpr int EXCEPTION_BIT = 0x80;        // set in the function byte of an exception reply
constexpr int REQUEST_FRAME_LENGTH = 8;    // both requests: slave, function, 2 words, CRC
constexpr int WRITE_ECHO_LENGTH = 8;
constexpr int EXCEPTION_REPLY_LENGTH = 5; // slave, function | 0x80, code, CRC
// A read reply: slave, function, byte count, two bytes a register, CRC.
constexpr int ReadReplyLength(int registers) {
    return 5 + 2 * registers;
}

// A request, or a reply, as its fields. Requests: address and word (the register count
// of a read, the value of a write); read replies: the registers from byte 3 on.
class FrameView {
  public:
    explicit FrameView(const unsigned char *bytes) : bytes_(bytes) {}

    int slave() const { return bytes_[0]; }
    int function() const { return bytes_[1]; }
    bool isRead() const { return function() == FUNCTION_READ_REGISTERS; }
    bool isWrite() const { return function() == FUNCTION_WRITE_REGISTER; }
    bool isException() const { return (function() & EXCEPTION_BIT) != 0; }
    int exceptionCode() const { return bytes_[2]; }
    int address() const { return wordAt(2); }
    int count() const { return wordAt(4); } // a read request's register count
    int value() const { return wordAt(4); } // a write request's register value
    // Register i of a read reply, as the controller's signed 16-bit word.
    int16_t registerWord(int i) const { return static_cast<int16_t>(wordAt(3 + 2 * i)); }
    // Two bytes, high byte first.
    int wordAt(int offset) const { return bytes_[offset] << 8 | bytes_[offset + 1]; }

  private:
    const unsigned char *bytes_;
};
