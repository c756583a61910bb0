// libFuzzer target for the response decoder, the check of the fields it does not hold to
// the request, and the reply-length rule of fast live data:
// the input is a request frame (8 bytes), a received length (1 byte) and the response
// bytes.
#include "modbus/modbus.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool filled = [] {
        fillDataItemTables();
        return true;
    }();
    (void)filled;
    if (size < 9)
        return 0;
    // The link's buffers: a request of 8 bytes, a reply buffer of MODBUS_BUFFER_SIZE.
    unsigned char request[MODBUS_BUFFER_SIZE] = {};
    unsigned char reply[MODBUS_BUFFER_SIZE] = {};
    std::memcpy(request, data, 8);
    int length = data[8];
    size_t bytes = std::min<size_t>(size - 9, MODBUS_BUFFER_SIZE);
    std::memcpy(reply, data + 9, bytes);
    // The fields the decoder does not hold to the request, judged first as the link does.
    int fields = ReplyFieldsCheck(reply, length, request);
    if (fields != 0 && fields != UNPACK_BAD_CRC && fields != REPLY_BYTE_COUNT_WRONG &&
        fields != REPLY_ECHO_DIFFERS)
        __builtin_trap();
    int result = modbus_unpackage(reply, length, request);
    if (result < -9 || result > 1)
        __builtin_trap();
    // The fast rhythm's frame length: never past what a request can ask for.
    int expected = ExpectedReplyLength(request, reply, length);
    if (expected < REPLY_LENGTH_NOT_YET_KNOWN || expected > 5 + 2 * 0xFFFF)
        __builtin_trap();
    return 0;
}
