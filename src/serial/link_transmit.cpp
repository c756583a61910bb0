// The transmit side of the link: which request goes out next, the frame silence before
// it, the back-off after a failure, and the write itself.
#include "journal/link_journal.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "registers/scaling.h"
#include "serial/link.h"

namespace {
constexpr long long BACK_OFF_US = 100'000; // before the same request after a failure
}

void Link::buildRequest(uint16_t data, int address, unsigned char functionCode, int quantity) {
    BuildRequestFrame(modbus_tx_buffer, functionCode, address,
                      functionCode == FUNCTION_READ_REGISTERS ? quantity : data);
    modbus_tx_frame_byte_num = REQUEST_FRAME_LENGTH;
}

// In the system's order: a pending parameter write (tables in order, lowest record
// first), a queued request, a table read (tables in order), the live poll.
Link::Next Link::nextRequest() {
    Next next;
    for (int t = 0; t < PARAMETER_TABLE_COUNT; ++t) {
        const DataTable &table = parameterTables[t];
        for (int i = 0; i < table.count; ++i)
            if (table.items[i].writeFlag == 1) {
                DataItem &record = table.items[i];
                return {Next::Kind::Write, &record, t,
                        LinkRequest::write(record.address, RegisterWord(record.value))};
            }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!queue_.empty())
            return {Next::Kind::Queued, nullptr, 0, queue_.front().second};
    }
    if (query_enable_flag != 1)
        return next;
    for (int t = 0; t < PARAMETER_TABLE_COUNT; ++t) {
        const DataTable &table = parameterTables[t];
        if (table.items[0].readFlag == 1)
            return {Next::Kind::TableRead, &table.items[0], t,
                    LinkRequest::read(table.items[0].address, table.count)};
    }
    if (dataItemOR[0].readFlag == 1)
        return {Next::Kind::LivePoll, &dataItemOR[0], 0,
                LinkRequest::read(dataItemOR[0].address, DATAITEM_OR_NUM)};
    return next;
}

// Builds the chosen request, clearing the flag (or the queue entry) that asked for it.
void Link::take(const Next &next, double *entered) {
    if (next.kind == Next::Kind::None)
        return;
    onLine_ = OnLine{};
    switch (next.kind) {
    case Next::Kind::None:
        return;
    case Next::Kind::Write:
        next.record->writeFlag = 0;
        *entered = next.record->value;
        buildRequest(RegisterWord(*entered), next.record->address, FUNCTION_WRITE_REGISTER, 0);
        break;
    case Next::Kind::Queued: {
        std::lock_guard<std::mutex> lock(mutex_);
        onLine_.ticket = queue_.front().first;
        queue_.pop_front();
        if (next.request.function == FUNCTION_WRITE_REGISTER)
            *entered = static_cast<int16_t>(next.request.word); // for the journal
        BuildRequestFrame(modbus_tx_buffer, next.request.function, next.request.address,
                          next.request.word);
        modbus_tx_frame_byte_num = REQUEST_FRAME_LENGTH;
        break;
    }
    case Next::Kind::TableRead:
        next.record->readFlag = 0;
        buildRequest(0, next.request.address, FUNCTION_READ_REGISTERS, next.request.word);
        break;
    case Next::Kind::LivePoll: // its flag stays up: the poll repeats
        buildRequest(0, next.request.address, FUNCTION_READ_REGISTERS, next.request.word);
        break;
    }
    tx_package_flag = 1;
}

// The same request refused or unanswered less than 100 ms ago waits.
bool Link::heldBack(const LinkRequest &request) {
    if (!lastFailure_)
        return false;
    const LinkRequest &failed = lastFailure_->request;
    bool same = failed.function == request.function && failed.address == request.address &&
                failed.word == request.word;
    long long until = lastFailure_->atUs + BACK_OFF_US;
    if (!same || MonotonicClockUs() >= until)
        return false;
    heldBackUntilUs_ = until;
    return true;
}

void Link::transmitStep() {
    // The token is taken at once: nothing else may build a frame while this step does.
    if (!takeLine())
        return;
    Next next = nextRequest();
    if (next.kind != Next::Kind::None && heldBack(next.request)) {
        com_idle = 1;
        sendLedON = 0;
        nothingToSend_ = false;
        return;
    }
    heldBackUntilUs_ = 0;
    double entered = 0.0; // a write's value as the record held it, for the journal
    take(next, &entered);
    nothingToSend_ = tx_package_flag == 0;
    if (tx_package_flag == 1) {
        tx_package_flag = 0;
        writeFrame("Com write failed! ", true, entered);
        sendLedON = 1;
    } else {
        com_idle = 1; // nothing to send: the line stays free
        sendLedON = 0;
    }
}

int Link::writeSingleFrame(int functionCode, int address, int value) {
    if (comConfigure_success_flag != 1) {
        MessagePopup("Error", "Port not open! ");
        return -1;
    }
    BuildRequestFrame(modbus_tx_buffer, functionCode, address, value);
    modbus_tx_frame_byte_num = REQUEST_FRAME_LENGTH;
    onLine_ = OnLine{};
    onLine_.password = true;
    if (!writeFrame("Com write failed 11! ", false, 0.0))
        return -1;
    tx_package_flag_send = 1;
    return 0;
}

// Waits until the line has been silent for a frame gap since its last byte, sent or
// received. Bytes still coming (the rest of a reply given up on, or one on the line as
// the port was reopened) are dropped and the silence counted from them; a line that never
// falls silent is written to after LONGEST_WAIT_US all the same.
void Link::keepSilence() {
    constexpr long long LONGEST_WAIT_US = 250'000;
    int port = active_comselect;
    long long gap = silenceBeforeNextUs();
    quietAfterOpening_ = false;
    long long start = MonotonicClockUs();
    for (;;) {
        long long now = MonotonicClockUs();
        if (GetInQLen(port) > 0) {
            FlushInQ(port);
            lastLineActivityUs_ = now;
        }
        long long wait = gap - (now - lastLineActivityUs_);
        if (wait <= 0 || now - start >= LONGEST_WAIT_US)
            break;
        SleepMicroseconds(wait);
    }
    onLine_.gapUs = MonotonicClockUs() - lastLineActivityUs_;
}

// Writes the frame in the transmit buffer. A short write loses the port: failureText is
// said before the input queue is emptied (the transmit step) or after the port is marked
// closed (the password write).
bool Link::writeFrame(const char *failureText, bool sayFirst, double entered) {
    int port = active_comselect;
    // Whatever waits in the input queue answers no request of ours any more (a reply that
    // came after its time-out, the tail of a split one): it must not become the first
    // bytes of this request's reply.
    FlushInQ(port);
    keepSilence();
    int length = modbus_tx_frame_byte_num;
    int written = ComWrt(port, reinterpret_cast<const char *>(modbus_tx_buffer), length);
    if (written != length) {
        JournalWriteError(modbus_tx_buffer);
        if (onLine_.ticket)
            settle(onLine_.ticket,
                   {OutcomeReason::NotSent, 0, "not sent: the port took fewer bytes"});
        onLine_.ticket = 0;
        notePortLost(std::string(failureText) + "(the port took " + std::to_string(written) +
                     " of " + std::to_string(length) + " bytes)");
        if (sayFirst)
            MessagePopup("Error", failureText);
        FlushInQ(port);
        markPortLost();
        if (!sayFirst)
            MessagePopup("Error", failureText);
        return false;
    }
    long long now = MonotonicClockUs();
    onLine_.sentUs = now;
    lastLineActivityUs_ = now + length * settings_.characterUs(); // its last byte leaves
    JournalRequest(modbus_tx_buffer, entered);
    return true;
}
