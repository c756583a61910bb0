// Frame transmit and receive: one request on the line at a time, replies gathered without
// waiting, complete after 200 ms of silence (in the fast rhythm: once whole), given up
// after 2000 ms.
#include "serial/rs232.h"

#include "journal/link_journal.h"
#include "modbus/link.h"
#include "modbus/modbus.h"
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/fast_live_data.h"
#include "ui/panels.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::atomic<int> com_idle{1};
int tx_package_flag = 0;
std::atomic<int> query_enable_flag{0};
std::atomic<int> sendLedON{0};

unsigned char receive_buffer[1024];
int receive_leng = 0;
int receive_count = 0;
int receive_frame_length = 0;
int receive_frame_end_delay = 0;
long long receive_frame_end_delay_begin = 0;
long long receive_frame_end_delay_end = 0;
int receive_frame_end_flag = 0;
int com_idle_delay = 0;
long long com_idle_delay_begin = 0;
long long com_idle_delay_end = 0;
int recieveLedON = 0;
int recieveLedShineDelay = 0;

constexpr int RECEIVE_FRAME_MAX = MODBUS_BUFFER_SIZE - 1; // 199 bytes kept of a reply
constexpr long long FRAME_END_SILENCE_MS = 200;
constexpr long long REPLY_TIMEOUT_MS = 2000;

namespace {
// Characters with a parity error seen so far on the open port, and whether the reply being
// gathered holds one: such a reply is spoiled whatever its CRC says.
int parityErrorsSeen = 0;
bool replySpoiled = false;
bool nothingToSend = false;
long long lastReplyByteUs = 0;
} // namespace

bool TakeComIdle() {
    int expected = 1;
    return com_idle.compare_exchange_strong(expected, 0);
}

void ResetLineState() {
    parityErrorsSeen = 0;
    replySpoiled = false;
    receive_count = 0;
    receive_frame_end_delay = 0;
    receive_frame_end_flag = 0;
    com_idle_delay = 0;
    recieveLedON = 0;
    com_idle = 1;
}

namespace {

DataItem *firstPendingWrite() {
    for (const DataTable &table : parameterTables)
        for (int i = 0; i < table.count; ++i)
            if (table.items[i].writeFlag == 1)
                return &table.items[i];
    return nullptr;
}

// The integer part of the value, its low 16 bits, as the register word to send.
uint16_t registerWord(double value) {
    double whole = value < 0 ? -static_cast<double>(static_cast<long long>(-value))
                             : static_cast<double>(static_cast<long long>(value));
    if (!(whole > -9.2e18 && whole < 9.2e18))
        whole = 0; // NaN or far outside any register: nothing sensible to keep
    return static_cast<uint16_t>(static_cast<long long>(whole) & 0xFFFF);
}

} // namespace

void RS232Send() {
    // The token is taken at once, so the keep-alive on the UI thread cannot slip a
    // frame into the transmit buffer while this step builds one.
    if (!TakeComIdle())
        return;
    double entered = 0.0; // a write's value as the record held it, for the journal
    if (DataItem *record = firstPendingWrite()) {
        record->writeFlag = 0;
        entered = record->value;
        modbus_package(registerWord(entered), record->address, 6, 0);
        tx_package_flag = 1;
    }
    if (tx_package_flag == 0 && query_enable_flag == 1) {
        for (const DataTable &table : parameterTables) {
            if (table.items[0].readFlag == 1) {
                table.items[0].readFlag = 0;
                modbus_package(0, table.items[0].address, 3, table.count);
                tx_package_flag = 1;
                break;
            }
        }
    }
    if (tx_package_flag == 0 && query_enable_flag == 1 && dataItemOR[0].readFlag == 1) {
        modbus_package(0, dataItemOR[0].address, 3, DATAITEM_OR_NUM);
        tx_package_flag = 1;
    }
    nothingToSend = tx_package_flag == 0;
    if (tx_package_flag == 1) {
        tx_package_flag = 0;
        // Whatever waits in the input queue answers no request of ours any more (a reply
        // that came after its time-out, the tail of a split one): it must not become the
        // first bytes of this request's reply.
        FlushInQ(active_comselect);
        int written = ComWrt(active_comselect, reinterpret_cast<const char *>(modbus_tx_buffer),
                             modbus_tx_frame_byte_num);
        if (written != modbus_tx_frame_byte_num) {
            JournalWriteError(modbus_tx_buffer);
            JournalPortLost(SerialDeviceForPort(active_comselect));
            MessagePopup("Error", "Com write failed! ");
            FlushInQ(active_comselect);
            comConfigure_success_flag = 0;
        } else {
            JournalRequest(modbus_tx_buffer, entered);
        }
        sendLedON = 1;
    } else {
        com_idle = 1; // nothing to send: the line stays free
        sendLedON = 0;
    }
}

bool LineHadNothingToSend() {
    return nothingToSend;
}

long long LastReplyByteUs() {
    return lastReplyByteUs;
}

void BlinkLamp(int lamp, bool active, int &phase) {
    if (!LampStepDue(lamp))
        return;
    if (active) {
        phase = phase < 10 ? phase + 1 : 0;
        SetCtrlVal(panelMain, lamp, phase < 3 ? 1 : 0);
    } else {
        phase = 0;
        SetCtrlVal(panelMain, lamp, 0);
    }
}

namespace {

// The request on the line, read under the guard every frame builder holds.
std::array<unsigned char, MODBUS_BUFFER_SIZE> currentRequest() {
    std::array<unsigned char, MODBUS_BUFFER_SIZE> request;
    std::lock_guard<std::mutex> lock(modbus_tx_mutex);
    std::memcpy(request.data(), modbus_tx_buffer, request.size());
    return request;
}

// The reply is complete: step 4 decodes its first length bytes.
void endFrame(int length) {
    receive_frame_end_flag = 1;
    receive_frame_end_delay = 0;
    receive_frame_length = length;
    receive_count = 0;
}

// Fast rhythm: a reply ends once the length its request implies has come; bytes after it
// answer nothing and are dropped.
void endFrameIfWhole() {
    int expected = ReplyLengthExpected();
    if (expected > 0 && receive_count >= expected)
        endFrame(expected);
}

// Fast rhythm: a reply whose length nothing implies ends after a 3.5-character silence.
// One still short of its implied length waits for the default 200 ms silence, as a USB
// adapter may hand a reply over in pieces several milliseconds apart.
void endFrameOnSilence() {
    long long silentUs = MonotonicClockUs() - lastReplyByteUs;
    bool ended = ReplyLengthExpected() == 0 ? silentUs >= OpenPortFrameGapUs()
                                            : silentUs > FRAME_END_SILENCE_MS * 1000;
    if (ended)
        endFrame(receive_count);
}

// Step 2: what has arrived joins the reply; more than 200 ms of silence ends it.
void collectReplyBytes() {
    receive_leng = GetInQLen(active_comselect);
    int wanted = std::min(receive_leng, static_cast<int>(sizeof receive_buffer));
    int r = receive_leng < 0
                ? receive_leng
                : ComRd(active_comselect, reinterpret_cast<char *>(receive_buffer), wanted);
    // No output-queue discard here: the request written in this same cycle may still be
    // on its way (in the adapter, or unread on a pseudo-terminal), and discarding it would
    // cut it short. Nothing else is ever queued for output.
    if (r < 0) {
        JournalPortLost(SerialDeviceForPort(active_comselect));
        MessagePopup("Error", "Com Read failed! ");
        comConfigure_success_flag = 0;
    } else if (r > 0) {
        int parityErrors = ComParityErrors(active_comselect);
        bool newErrors = parityErrors != parityErrorsSeen;
        parityErrorsSeen = parityErrors;
        replySpoiled = newErrors || (replySpoiled && receive_count > 0);
        for (int i = 0; i < r; ++i) {
            if (receive_count < RECEIVE_FRAME_MAX)
                modbus_rx_buffer[receive_count++] = receive_buffer[i];
            else
                FlushInQ(active_comselect); // an overlong reply: the rest is dropped
        }
        receive_frame_end_delay = 0;
        lastReplyByteUs = MonotonicClockUs();
        if (FastLiveData())
            endFrameIfWhole();
    } else if (receive_count > 0 && FastLiveData()) {
        endFrameOnSilence();
    } else if (receive_count > 0) {
        if (receive_frame_end_delay == 0) {
            receive_frame_end_delay = 1;
            receive_frame_end_delay_begin = MonotonicClockMs();
        } else {
            receive_frame_end_delay_end = MonotonicClockMs();
            if (receive_frame_end_delay_end - receive_frame_end_delay_begin >
                FRAME_END_SILENCE_MS) {
                receive_frame_end_flag = 1;
                receive_frame_end_delay = 0;
                receive_frame_length = receive_count;
                receive_count = 0;
            }
        }
    }
}

// Step 3: more than 2000 ms without a reply gives the line back. A reply completed in this
// same call is decoded instead: the line is given back once, by whichever ends the
// request, so no other sender can take it while the reply is still being decoded.
void timeOutReply() {
    if (com_idle != 0) {
        com_idle_delay = 0;
        recieveLedON = 0;
        return;
    }
    if (com_idle_delay == 0) {
        com_idle_delay = 1;
        com_idle_delay_begin = MonotonicClockMs();
        return;
    }
    com_idle_delay_end = MonotonicClockMs();
    if (com_idle_delay_end - com_idle_delay_begin > REPLY_TIMEOUT_MS &&
        receive_frame_end_flag == 0) {
        JournalTimeOut(currentRequest().data(), modbus_rx_buffer, receive_count);
        com_idle_delay = 0;
        receive_count = 0; // a partial reply is dropped
        com_idle = 1;
        recieveLedON = 0;
    }
}

// Step 4: the complete reply checked against the request it answers. The request is read
// under the guard every frame builder holds, while this request still holds the line.
void decodeReply() {
    if (receive_frame_end_flag != 1)
        return;
    receive_frame_end_flag = 0;
    auto request = currentRequest();
    int result = replySpoiled
                     ? UNPACK_BAD_CRC
                     : modbus_unpackage(modbus_rx_buffer, receive_frame_length, request.data());
    JournalReply(request.data(), modbus_rx_buffer, receive_frame_length,
                 replySpoiled ? JOURNAL_PARITY_ERROR : result);
    replySpoiled = false;
    recieveLedON = result == UNPACK_READ_STORED ? 1 : 0;
    com_idle_delay = 0;
    com_idle = 1;
}

} // namespace

int ReplyLengthExpected() {
    int expected = ExpectedReplyLength(currentRequest().data(), modbus_rx_buffer, receive_count);
    return expected > RECEIVE_FRAME_MAX ? 0 : expected;
}

void RS232Rec() {
    // Step 1: the receive lamp blinks while accepted reads follow each other.
    BlinkLamp(PanelMain::LED_RECIEVE, recieveLedON == 1, recieveLedShineDelay);
    if (com_idle == 0)
        collectReplyBytes();
    timeOutReply();
    decodeReply();
}

void ErrorCheck(const char *text, int code) {
    char message[256];
    std::snprintf(message, sizeof message, "%s (Error = %d).\n\nQuit? ", text, code);
    MessagePopup("ErrorCheck", message);
    std::exit(-1);
}
