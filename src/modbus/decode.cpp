// Response decoding: a reply checked against the request it answers and its read data
// stored into the register tables. No port, no screen: the fuzzer runs this alone.
#include "modbus/modbus.h"
#include "modbus/modbusCRC.h"

#include <algorithm>

namespace {

bool checkMatches(const unsigned char *frame, int covered) {
    auto received = static_cast<uint16_t>(FrameView(frame).wordAt(covered));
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
                double word = FrameView(response).registerWord(i);
                if (record.value.compare_exchange_strong(before, word))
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
    FrameView reply(response), asked(request);
    if (reply.slave() != asked.slave())
        return UNPACK_OTHER_SLAVE;
    if (reply.function() != asked.function()) {
        if (!reply.isException())
            return UNPACK_OTHER_FUNCTION;
        if (length < 3)
            return UNPACK_BAD_CRC;
        return exceptionResult(static_cast<unsigned char>(reply.exceptionCode()));
    }
    if (asked.isRead()) {
        int n = asked.count();
        if (length < ReadReplyLength(n)) // also covers counts too large for the buffer
            return UNPACK_BAD_CRC;
        if (!checkMatches(response, ReadReplyLength(n) - 2))
            return UNPACK_BAD_CRC;
        return storeRead(response, n, asked.address());
    }
    if (asked.isWrite()) {
        if (length < WRITE_ECHO_LENGTH || !checkMatches(response, WRITE_ECHO_LENGTH - 2))
            return UNPACK_BAD_CRC;
        // The password's echo: the link marks the controller unlocked.
        if (asked.value() == COMMUNICATION_PASSWORD)
            return UNPACK_PASSWORD_ACCEPTED;
        return UNPACK_WRITE_ECHOED;
    }
    return UNPACK_OTHER_FUNCTION; // a request of neither kind: nothing to compare the reply with
}

int ReplyFieldsCheck(const unsigned char *response, int length, const unsigned char *request) {
    length = std::min(length, MODBUS_BUFFER_SIZE);
    if (length < 2)
        return 0;
    FrameView reply(response), asked(request);
    if (reply.slave() != asked.slave())
        return 0;
    if (reply.function() == (asked.function() | EXCEPTION_BIT))
        return length >= EXCEPTION_REPLY_LENGTH &&
                       checkMatches(response, EXCEPTION_REPLY_LENGTH - 2)
                   ? 0
                   : UNPACK_BAD_CRC;
    if (reply.function() != asked.function())
        return 0;
    if (asked.isRead()) {
        int n = asked.count();
        if (length < ReadReplyLength(n) || !checkMatches(response, ReadReplyLength(n) - 2))
            return 0;
        return response[2] == 2 * n ? 0 : REPLY_BYTE_COUNT_WRONG;
    }
    if (asked.isWrite()) {
        if (length < WRITE_ECHO_LENGTH || !checkMatches(response, WRITE_ECHO_LENGTH - 2))
            return 0;
        return reply.address() == asked.address() && reply.value() == asked.value()
                   ? 0
                   : REPLY_ECHO_DIFFERS;
    }
    return 0;
}

int ExpectedReplyLength(const unsigned char *request, const unsigned char *reply, int count) {
    if (count < 2)
        return REPLY_LENGTH_NOT_YET_KNOWN;
    FrameView answer(reply), asked(request);
    if (answer.function() == (asked.function() | EXCEPTION_BIT))
        return EXCEPTION_REPLY_LENGTH;
    if (answer.function() != asked.function())
        return 0;
    if (asked.isRead())
        return ReadReplyLength(asked.count());
    if (asked.isWrite())
        return WRITE_ECHO_LENGTH;
    return 0;
}
