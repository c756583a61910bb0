// Response decoding: a reply checked against the request it answers and its read data
// stored into the register tables. No port, no screen: the fuzzer runs this alone.
#include "modbus/modbus.h"
#include "modbus/modbusCRC.h"

#include <algorithm>

namespace {

bool checkMatches(const unsigned char *frame, int covered) {
    uint16_t received = static_cast<uint16_t>(frame[covered] << 8 | frame[covered + 1]);
    return received == modrtuChecksum(frame, covered);
}

int exceptionResult(unsigned char code) {
    switch (code) {
    case 1:
        return UNPACK_ILLEGAL_FUNCTION;
    case 2:
        return UNPACK_ILLEGAL_ADDRESS;
    case 3:
        return UNPACK_ILLEGAL_VALUE;
    case 4:
        return UNPACK_DEVICE_FAILURE;
    default:
        return UNPACK_OTHER_FUNCTION;
    }
}

// Stores n register words into the table holding start (first hit wins), never past the
// table's last record.
int storeRead(const unsigned char *response, int n, int start) {
    for (const DataTable &table : allTables) {
        int idx = getIndex(table.items, table.count, start);
        if (idx < 0)
            continue;
        bool parameterTable = table.items != dataItemOR;
        int stored = std::min(n, table.count - idx);
        for (int i = 0; i < stored; ++i) {
            DataItem &record = table.items[idx + i];
            // A value the user has just committed waits for its write; the device's older
            // content must not replace it. The exchange also loses to an entry stored
            // between the flag test and the store.
            double before = record.value;
            if (record.writeFlag == 0) {
                auto word = static_cast<int16_t>(response[3 + 2 * i] << 8 | response[4 + 2 * i]);
                if (record.value.compare_exchange_strong(before, static_cast<double>(word)))
                    record.refreshFlag = 1;
            }
            if (parameterTable)
                record.readFlag = 0;
        }
        return UNPACK_READ_STORED;
    }
    return UNPACK_NO_TABLE;
}

} // namespace

int getIndex(const DataItem *table, int count, int address) {
    for (int i = 0; i < count; ++i)
        if (table[i].address == address)
            return i;
    return -1;
}

int modbus_unpackage(const unsigned char *response, int length, const unsigned char *request) {
    // Only bytes of this response are ever looked at: whatever an earlier, longer frame
    // left further on in the buffer is not part of it.
    length = std::min(length, MODBUS_BUFFER_SIZE);
    if (length < 2)
        return UNPACK_BAD_CRC;
    if (response[0] != request[0])
        return UNPACK_OTHER_SLAVE;
    if (response[1] != request[1]) {
        if ((response[1] & 0x80) == 0)
            return UNPACK_OTHER_FUNCTION;
        if (length < 3)
            return UNPACK_BAD_CRC;
        return exceptionResult(response[2]);
    }
    if (request[1] == 3) {
        int n = request[4] * 256 + request[5];
        if (length < 2 * n + 5) // also covers counts too large for the buffer
            return UNPACK_BAD_CRC;
        if (!checkMatches(response, 2 * n + 3))
            return UNPACK_BAD_CRC;
        return storeRead(response, n, request[2] * 256 + request[3]);
    }
    if (request[1] == 6) {
        if (length < 8 || !checkMatches(response, 6))
            return UNPACK_BAD_CRC;
        if (request[4] * 256 + request[5] == COMMUNICATION_PASSWORD) {
            hci_commnication_enable_3421 = 1;
            return UNPACK_PASSWORD_ACCEPTED;
        }
        return UNPACK_WRITE_ECHOED;
    }
    return UNPACK_OTHER_FUNCTION; // a request of neither kind: nothing to compare the reply with
}

int ExpectedReplyLength(const unsigned char *request, const unsigned char *reply, int count) {
    if (count < 2)
        return REPLY_LENGTH_NOT_YET_KNOWN;
    if (reply[1] == (request[1] | 0x80))
        return 5; // address, function | 0x80, code, CRC
    if (reply[1] != request[1])
        return 0;
    if (request[1] == 3)
        return 5 + 2 * (request[4] * 256 + request[5]);
    if (request[1] == 6)
        return 8;
    return 0;
}

const char *UnpackResultText(int code) {
    switch (code) {
    case UNPACK_READ_STORED:
        return "read reply accepted";
    case UNPACK_PASSWORD_ACCEPTED:
        return "password accepted";
    case UNPACK_OTHER_SLAVE:
        return "reply from another slave";
    case UNPACK_OTHER_FUNCTION:
        return "reply to another function";
    case UNPACK_BAD_CRC:
        return "CRC error or incomplete reply";
    case UNPACK_WRITE_ECHOED:
        return "write echoed";
    case UNPACK_ILLEGAL_FUNCTION:
        return "exception 1: illegal function";
    case UNPACK_ILLEGAL_ADDRESS:
        return "exception 2: illegal data address";
    case UNPACK_ILLEGAL_VALUE:
        return "exception 3: illegal data value";
    case UNPACK_DEVICE_FAILURE:
        return "exception 4: slave device failure";
    case UNPACK_NO_TABLE:
        return "no register table at that address";
    default:
        return "unknown result";
    }
}
