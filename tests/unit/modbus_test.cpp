// CRC, request frames, the password write and response decoding.
#include "modbus/modbus.h"
#include "modbus/modbusCRC.h"
#include "platform/userint.h"
#include "serial/link.h"
#include "serial/rs232.h"
#include "support/frames.h"
#include "support/headless_system.h"
#include "support/link_test_access.h"
#include "support/scripted_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Each message is checked three ways: its checksum matches the listed value, the frame built by
// withCrc checksums to zero, and every single-bit flip in the message changes the checksum. An
// empty input must return the starting value 0xFFFF.
TEST(ModbusCrc, WorkedExamplesAndProperties) {
    struct Case {
        Bytes message;
        uint16_t check;
    };
    const Case cases[] = {
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 0x840A},
        {{0x01, 0x06, 0x00, 0x01, 0x00, 0x03}, 0x980B},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x374B},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(modrtuChecksum(c.message.data(), static_cast<int>(c.message.size())), c.check);
        Bytes framed = withCrc(c.message);
        // The check values are written with the first transmitted CRC byte in their high half. For
        // 0x840A, 0x84 is expected at framed[size - 2], ahead of 0x0A.
        EXPECT_EQ(framed[framed.size() - 2], c.check >> 8); // CRC low-order byte first
        // Running the checksum over a message followed by its own CRC must give 0x0000. This lets
        // one pass over a received frame validate it.
        EXPECT_EQ(modrtuChecksum(framed.data(), static_cast<int>(framed.size())), 0x0000);
        // The loop makes 8 × message-size variants, each differing from the original in exactly
        // one bit. The test expects none of them to collide with the original check value.
        for (size_t byte = 0; byte < c.message.size(); ++byte)
            for (int bit = 0; bit < 8; ++bit) {
                Bytes flipped = c.message;
                flipped[byte] ^= static_cast<unsigned char>(1 << bit);
                EXPECT_NE(modrtuChecksum(flipped.data(), static_cast<int>(flipped.size())),
                          c.check);
            }
    }
    // A zero length is expected to be accepted even with a null pointer, and to leave the register
    // at its initial value.
    EXPECT_EQ(modrtuChecksum(nullptr, 0), 0xFFFF);
}

// Each entry is rebuilt by shifting right eight times and XOR-ing 0xA001 whenever the dropped bit
// is 1. auchCRCHi_exp must hold the result's low byte and auchCRCLo_exp its high byte. For i = 1
// the loop yields 0xC0C1, so the entries are 0xC1 and 0xC0.
TEST(ModbusCrc, TablesFollowTheRuleInEveryEntry) {
    for (unsigned i = 0; i < 256; ++i) {
        unsigned t = i;
        for (int k = 0; k < 8; ++k)
            t = (t & 1) ? (t >> 1) ^ 0xA001 : t >> 1;
        EXPECT_EQ(auchCRCHi_exp[i], static_cast<int>(t & 0xFF)) << i;
        EXPECT_EQ(auchCRCLo_exp[i], static_cast<int>(t >> 8)) << i;
    }
}

// The first argument is the value to write, then the register address, the function code and the
// register count. A read of 26 registers at 2748 becomes 01 03 0A BC 00 1A plus CRC, 8 bytes in
// all. A write to 2609 carries the value where a read carries the count.
TEST(ModbusRequest, ReadAndWriteLayouts) {
    modbus_package(0, 2748, 3, 26);
    EXPECT_EQ(TheLink().modbus_tx_frame_byte_num(), 8);
    EXPECT_EQ(Bytes(TheLink().modbus_tx_buffer(), TheLink().modbus_tx_buffer() + 8),
              withCrc({0x01, 0x03, 0x0A, 0xBC, 0x00, 0x1A}));
    modbus_package(0xFFFD, 2609, 6, 0); // -3 in two's complement
    EXPECT_EQ(Bytes(TheLink().modbus_tx_buffer(), TheLink().modbus_tx_buffer() + 8),
              withCrc({0x01, 0x06, 0x0A, 0x31, 0xFF, 0xFD}));
}

// SetUp marks the link open on port number 3. Tests that expect a frame on the wire open the
// scripted port under the same number, so the link's writes are recorded in port.writes.
class PasswordWrite : public HeadlessSystem {
  protected:
    void SetUp() override {
        HeadlessSystem::SetUp();
        LinkTestAccess::markOpen(TheLink(), 3);
    }
    int sendPassword() { return SendCommunicationPassword(); }
    ScriptedPort port;
};

TEST_F(PasswordWrite, GoesOutAsOneFrame) {
    port.open(3, "", 19200, 1, 8, 1, 1024, 1024);
    EXPECT_EQ(sendPassword(), 0);
    ASSERT_EQ(port.writes.size(), 1u);
    // The password goes out as a single-register write (function 6) to 0x1441, that is 5185, with
    // value 0x5D00.
    EXPECT_EQ(port.writes[0], withCrc({0x01, 0x06, 0x14, 0x41, 0x5D, 0x00}));
    EXPECT_TRUE(TheLink().takeTxPackageFlagSend());
    EXPECT_TRUE(popups.empty());
}

// With the link marked closed, the call returns -1 before any byte is written and raises exactly
// one error popup.
TEST_F(PasswordWrite, PortNotOpenSendsNothing) {
    LinkTestAccess::markClosed(TheLink());
    EXPECT_EQ(sendPassword(), -1);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(popups, std::vector<std::string>{"Error|Port not open! "});
}

// shortWrites = 1 makes the scripted port accept fewer bytes than asked. The send then reports -1,
// clears the link's configured flag and leaves no package marked as sent.
TEST_F(PasswordWrite, ShortWriteMarksThePortClosed) {
    port.open(3, "", 19200, 1, 8, 1, 1024, 1024);
    port.shortWrites = 1;
    EXPECT_EQ(sendPassword(), -1);
    EXPECT_EQ(TheLink().comConfigure_success_flag(), 0);
    EXPECT_EQ(port.inputFlushes, 2); // before the write, and after it failed
    EXPECT_FALSE(TheLink().takeTxPackageFlagSend());
    EXPECT_EQ(popups, std::vector<std::string>{"Error|Com write failed 11! "});
}

// ---- Response decoding ----

std::vector<int> ramp(int n, int from = 100) {
    // Builds n consecutive register values starting at from; ramp(3) gives 100, 101, 102.
    std::vector<int> words;
    for (int i = 0; i < n; ++i)
        words.push_back(from + i);
    return words;
}

// XOR-ing the last byte with 0x55 spoils the CRC's final byte while leaving every other field
// intact, so only the CRC check can reject the frame.
Bytes corruptLast(Bytes frame) {
    frame.back() ^= 0x55;
    return frame;
}

// Fingerprint of every table: each value is weighted by its 1-based position, plus half of its
// refresh flag. A stored value, or a refresh flag set on a zero value, therefore moves the sum.
double allValuesSum() {
    double sum = 0;
    for (const DataTable &t : allTables)
        for (int i = 0; i < t.count; ++i)
            sum += t.items[i].value * (i + 1) + t.items[i].refreshFlag * 0.5;
    return sum;
}

struct DecodeCase {
    const char *name;
    Bytes request;
    Bytes response;
    // The value modbus_unpackage must return for this case.
    int expected;
    // Runs after reset() and before decoding, to seed table state the case depends on.
    std::function<void()> prepare = [] {};
    // Runs after decoding to inspect the records the case should have changed.
    std::function<void()> check = [] {};
    int length = -1; // bytes received; -1 = the whole response
    // What ReplyFieldsCheck finds of the fields the decoder does not hold to the request
    // (a read's byte count, a write echo's address and value, an exception's CRC).
    int fields = 0;
};

class Decoder : public HeadlessSystem {
  protected:
    void SetUp() override {
        HeadlessSystem::SetUp();
        clearRefreshFlags();
    }
    // Start values, with no record waiting to be drawn.
    void reset() {
        ResetSystemGlobals();
        clearRefreshFlags();
    }
    static void clearRefreshFlags() {
        for (const DataTable &t : allTables)
            for (int i = 0; i < t.count; ++i)
                t.items[i].refreshFlag = 0;
    }
};

// Return codes exercised below: 1 stored, 0 password echo, -1 another slave, -2 unexpected
// function or unknown exception, -3 bad CRC or short reply, -4 ordinary write echo, -5 to -8
// exception codes 1 to 4, and -9 no table at the requested address.
TEST_F(Decoder, TableOfCases) {
    const std::vector<DecodeCase> cases = {
        {"live data: 26 registers in a 57-byte reply", readRequest(2748, 26), readReply(ramp(26)),
         1, [] {},
         [] {
             for (int i = 0; i < 26; ++i) {
                 EXPECT_EQ(dataItemOR[i].value, 100 + i);
                 EXPECT_EQ(dataItemOR[i].refreshFlag, 1);
             }
             EXPECT_EQ(dataItemOR[0].readFlag, 1); // the standing poll stays armed
         }},
        {"a FUNC table read clears readFlag", readRequest(2588, 16), readReply(ramp(16)), 1, [] {},
         [] {
             for (int i = 0; i < 16; ++i) {
                 EXPECT_EQ(dataItem3[i].value, 100 + i);
                 // Unlike the live-data table above, a read into this table leaves readFlag at 0
                 // for every record it fills.
                 EXPECT_EQ(dataItem3[i].readFlag, 0);
             }
         }},
        {"a wrong byte count is still accepted by its CRC", readRequest(2568, 7),
         readReply(ramp(7), 0x00), 1, [] {}, [] { EXPECT_EQ(dataItem2[6].value, 106); }, -1,
         REPLY_BYTE_COUNT_WRONG},
        {.name = "a byte count of 2n + 2, the length and CRC right",
         .request = readRequest(2748, 26),
         .response = readReply(ramp(26), 54),
         .expected = 1,
         .fields = REPLY_BYTE_COUNT_WRONG},
        {.name = "a write echo naming another register",
         .request = writeRequest(2609, 19660),
         .response = writeRequest(2610, 19660),
         .expected = -4,
         .fields = REPLY_ECHO_DIFFERS},
        {.name = "a write echo with another value",
         .request = writeRequest(2609, 19660),
         .response = writeRequest(2609, 1),
         .expected = -4,
         .fields = REPLY_ECHO_DIFFERS},
        {.name = "the password echoed as another value",
         .request = writeRequest(5185, 0x5D00),
         .response = writeRequest(5185, 0x5D01),
         .expected = 0,
         .fields = REPLY_ECHO_DIFFERS},
        {.name = "a read reply to a write request",
         .request = writeRequest(2609, 19660),
         .response = readReply(ramp(1)),
         .expected = -2},
        {"words are signed 16-bit", readRequest(2608, 6),
         readReply({0x8000, 0x7FFF, 0xFFFF, 0xFFFE, 0x012C, 0}), 1, [] {},
         [] {
             // Words are decoded as two's complement: 0x8000 becomes -32768, 0xFFFE becomes -2,
             // and 0x012C becomes 300.
             EXPECT_EQ(dataItem4[0].value, -32768.0);
             EXPECT_EQ(dataItem4[1].value, 32767.0);
             EXPECT_EQ(dataItem4[2].value, -1.0);
             EXPECT_EQ(dataItem4[3].value, -2.0);
             EXPECT_EQ(dataItem4[4].value, 300.0);
         }},
        {"another slave", readRequest(2748, 26),
         [] {
             // Identical to a valid reply except for slave address 2, which must be refused with
             // -1.
             Bytes r = readReply(ramp(26));
             r[0] = 2;
             return r;
         }(),
         -1},
        {"exception 1", readRequest(2748, 26), withCrc({0x01, 0x83, 0x01}), -5},
        {"exception 2, whatever follows",
         readRequest(2748, 26),
         {0x01, 0x83, 0x02, 0xAA},
         -6,
         [] {},
         [] {},
         -1,
         UNPACK_BAD_CRC},
        {"exception 3", writeRequest(2609, 5), withCrc({0x01, 0x86, 0x03}), -7},
        {"exception 4", readRequest(2748, 26), withCrc({0x01, 0x83, 0x04}), -8},
        {"unknown exception code", readRequest(2748, 26), withCrc({0x01, 0x83, 0x07}), -2},
        {"another function, bit 7 clear", readRequest(2748, 26),
         withCrc({0x01, 0x04, 0x02, 0x00, 0x01}), -2},
        // (The link marks the controller unlocked on the password's result: serial steps.)
        {"ordinary write echo", writeRequest(2609, 19660), writeRequest(2609, 19660), -4},
        {"password echo", writeRequest(5185, 0x5D00), writeRequest(5185, 0x5D00), 0},
        {"write echo with a bad CRC", writeRequest(5185, 0x5D00),
         corruptLast(writeRequest(5185, 0x5D00)), -3},
        {"no table at the start address, good CRC", readRequest(3000, 4), readReply(ramp(4)), -9},
        {"no table at the start address, bad CRC", readRequest(3000, 4),
         corruptLast(readReply(ramp(4))), -3},
        // Sound behaviour beyond the letter of the protocol:
        {"a short reply is rejected although the buffer holds an old frame's tail",
         readRequest(2748, 26), readReply(ramp(26)), -3, [] {}, [] {}, 30},
        {"a read running past its table stores only the table's records", readRequest(2608, 10),
         readReply(ramp(10)), 1, [] {},
         [] {
             // dataItem4[5] takes the sixth word, 105. The remaining four words have no record in
             // this table and must not spill into dataItem5.
             EXPECT_EQ(dataItem4[5].value, 105);
             EXPECT_EQ(dataItem5[0].value, 0); // the next table is untouched
             EXPECT_EQ(dataItem5[0].refreshFlag, 0);
         }},
        {"a record waiting for its write keeps the user's value", readRequest(2608, 6),
         readReply(ramp(6)), 1,
         [] {
             // Simulates a record the user has edited and not yet written: value 19660 with
             // writeFlag set.
             dataItem4[1].value = 19660;
             dataItem4[1].writeFlag = 1;
         },
         [] {
             // The pending record keeps the user's value and flag, while its neighbours still take
             // 100 and 102 from the reply.
             EXPECT_EQ(dataItem4[1].value, 19660);
             EXPECT_EQ(dataItem4[1].writeFlag, 1);
             EXPECT_EQ(dataItem4[0].value, 100);
             EXPECT_EQ(dataItem4[2].value, 102);
         }},
    };
    // Kept outside the loop. rx is zeroed for each case; tx is only overwritten from the start, so
    // bytes past a shorter request remain from earlier cases.
    unsigned char rx[MODBUS_BUFFER_SIZE] = {}; // the link's buffers, as the decoder sees them
    unsigned char tx[MODBUS_BUFFER_SIZE] = {};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.prepare();
        // Whatever the buffer held before stays behind the new response.
        std::fill(std::begin(rx), std::end(rx), 0);
        // For a case with a set length, a complete 57-byte reply is laid down first. The case
        // response then overwrites its start. With length 30 the buffer still holds a full valid
        // frame, yet only 30 bytes count as received, so the result must be -3.
        Bytes full = readReply(ramp(26));
        if (c.length >= 0) // the stale tail of a complete earlier frame
            std::copy(full.begin(), full.end(), rx);
        std::copy(c.response.begin(), c.response.end(), rx);
        std::copy(c.request.begin(), c.request.end(), tx);
        // A length of -1 means the whole response was received.
        int length = c.length >= 0 ? c.length : static_cast<int>(c.response.size());
        // Any result other than 1 must leave every table exactly as it was, as measured by
        // allValuesSum.
        bool storesNothing = c.expected != 1;
        double before = allValuesSum();
        // Both calls see the same buffers and length.
        EXPECT_EQ(ReplyFieldsCheck(rx, length, tx), c.fields);
        EXPECT_EQ(modbus_unpackage(rx, length, tx), c.expected);
        if (storesNothing) {
            EXPECT_EQ(allValuesSum(), before); // tables untouched
        }
        c.check();
    }
}

// Random requests and random (often nearly valid) replies: the decoder reads and writes
// nothing outside its buffers and the tables. Run under AddressSanitizer too.
TEST_F(Decoder, RandomFramesStayInBounds) {
    // The fixed seed makes all 200000 rounds repeat identically from run to run.
    std::mt19937 rng(20261211);
    unsigned char rx[MODBUS_BUFFER_SIZE] = {};
    unsigned char tx[MODBUS_BUFFER_SIZE] = {};
    // The table start addresses used above, plus 0 and 65535 as the extremes of the address range.
    const int starts[] = {2748, 2548, 2568, 2588, 2608, 2628, 2648, 2660, 2773, 5185, 0, 65535};
    for (int round = 0; round < 200000; ++round) {
        Bytes request;
        // Kind 0 is a read, kind 1 a write, and kind 2 is eight random bytes that may have any
        // function code.
        int kind = rng() % 3;
        int start = starts[rng() % std::size(starts)];
        if (kind == 0)
            request = readRequest(start, rng() % 2 ? rng() % 30 : rng() % 65536);
        else if (kind == 1)
            request = writeRequest(start, rng() % 65536);
        else
            for (int i = 0; i < 8; ++i)
                request.push_back(static_cast<unsigned char>(rng()));
        // The claimed length can run up to 39 bytes past the buffer, probing whether the decoder
        // bounds it.
        int length = rng() % (MODBUS_BUFFER_SIZE + 40);
        Bytes response(MODBUS_BUFFER_SIZE);
        for (auto &b : response)
            b = static_cast<unsigned char>(rng());
        // In half the rounds the random buffer's start is overwritten with a valid read reply, or,
        // for a write request, with its exact echo.
        if (rng() % 2) { // a well-formed reply of some length
            response[0] = 1;
            response[1] = request[1];
            int n = rng() % 40;
            Bytes valid = readReply(ramp(n, static_cast<int>(rng() % 65536)));
            if (request[1] == 6)
                valid = request;
            std::copy(valid.begin(), valid.begin() + std::min<size_t>(valid.size(), 200),
                      response.begin());
        }
        std::copy(response.begin(), response.end(), rx);
        std::copy(request.begin(), request.end(), tx);
        int fields = ReplyFieldsCheck(rx, length, tx);
        // Whatever the input, the field check may only report one of these four outcomes.
        ASSERT_TRUE(fields == 0 || fields == UNPACK_BAD_CRC || fields == REPLY_BYTE_COUNT_WRONG ||
                    fields == REPLY_ECHO_DIFFERS);
        int result = modbus_unpackage(rx, length, tx);
        // Every result must fall in the range of codes listed for the table test, -9 to 1.
        ASSERT_GE(result, -9);
        ASSERT_LE(result, 1);
    }
    // Whatever frames were decoded, live-data values must stay within signed 16-bit range.
    for (int i = 0; i < DATAITEM_OR_NUM; ++i) {
        ASSERT_GE(dataItemOR[i].value, -32768);
        ASSERT_LE(dataItemOR[i].value, 32767);
    }
}

} // namespace
