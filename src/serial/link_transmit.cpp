// The transmit side of the link: which request goes out next, the frame silence before
// it, the back-off after a failure, the password ahead of a request that could make it
// late, and the write itself.
#include "journal/link_journal.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "registers/scaling.h"
#include "serial/fast_live_data.h"
#include "serial/link.h"

namespace {

// The bytes of the reply a request asks for.
int replyBytes(const LinkRequest &request) {
    return request.function == FUNCTION_READ_REGISTERS ? 5 + 2 * request.word
                                                       : REQUEST_FRAME_LENGTH;
}

} // namespace

// The try a request is at: the next one its retry entry holds, if it is that same request.
int Link::tryOf(const std::map<int, Retry> &retries, int key, const LinkRequest &request) {
    auto it = retries.find(key);
    return it != retries.end() && it->second.request == request ? it->second.nextTry : 1;
}

void Link::buildRequest(uint16_t data, int address, unsigned char functionCode, int quantity) {
    BuildRequestFrame(modbus_tx_buffer_, functionCode, address,
                      functionCode == FUNCTION_READ_REGISTERS ? quantity : data);
    modbus_tx_frame_byte_num_ = REQUEST_FRAME_LENGTH;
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
                LinkRequest write = LinkRequest::write(record.address, RegisterWord(record.value));
                return {Next::Kind::Write, &record, t, write,
                        tryOf(writeRetries_, record.address, write)};
            }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!queue_.empty()) {
            auto tries = queuedTries_.find(queue_.front().first);
            return {Next::Kind::Queued, nullptr, 0, queue_.front().second,
                    tries == queuedTries_.end() ? 1 : tries->second};
        }
    }
    if (query_enable_flag_ != 1)
        return next;
    for (int t = 0; t < PARAMETER_TABLE_COUNT; ++t) {
        const DataTable &table = parameterTables[t];
        if (table.items[0].readFlag == 1) {
            LinkRequest read = LinkRequest::read(table.items[0].address, table.count);
            return {Next::Kind::TableRead, &table.items[0], t, read,
                    tryOf(readRetries_, read.address, read)};
        }
    }
    if (dataItemOR[0].readFlag == 1)
        return {Next::Kind::LivePoll, &dataItemOR[0], 0,
                LinkRequest::read(dataItemOR[0].address, DATAITEM_OR_NUM)};
    return next;
}

// Builds the chosen request, clearing the flag (or the queue entry) that asked for it.
void Link::take(const Next &next) {
    onLine_ = OnLine{};
    onLine_.kind = next.kind;
    onLine_.record = next.record;
    onLine_.request = next.request;
    onLine_.tries = next.tries;
    switch (next.kind) {
    case Next::Kind::None:
        return;
    case Next::Kind::Write:
        next.record->writeFlag = 0;
        onLine_.entered = next.record->value;
        buildRequest(RegisterWord(onLine_.entered), next.record->address, FUNCTION_WRITE_REGISTER,
                     0);
        return;
    case Next::Kind::Queued: {
        std::lock_guard<std::mutex> lock(mutex_);
        onLine_.ticket = queue_.front().first;
        queue_.pop_front();
        if (next.request.function == FUNCTION_WRITE_REGISTER)
            onLine_.entered = static_cast<int16_t>(next.request.word); // for the journal
        BuildRequestFrame(modbus_tx_buffer_, next.request.function, next.request.address,
                          next.request.word);
        modbus_tx_frame_byte_num_ = REQUEST_FRAME_LENGTH;
        return;
    }
    case Next::Kind::TableRead:
        next.record->readFlag = 0;
        buildRequest(0, next.request.address, FUNCTION_READ_REGISTERS, next.request.word);
        return;
    case Next::Kind::LivePoll: // its flag stays up: the poll repeats
        buildRequest(0, next.request.address, FUNCTION_READ_REGISTERS, next.request.word);
        return;
    }
}

// The same request refused, or left unanswered, less than the back-off ago waits.
bool Link::heldBack(const LinkRequest &request) {
    if (!lastFailure_)
        return false;
    long long until = lastFailure_->atUs + timing::BACK_OFF_US;
    if (!(lastFailure_->request == request) || MonotonicClockUs() >= until)
        return false;
    heldBackUntilUs_ = until;
    return true;
}

// Where we set the rhythm: a request whose time-out could run past the moment the
// password is due at the latest makes way for the password, which goes out now (ahead of
// its time, standing for the keep-alive asked for meanwhile).
bool Link::keepAliveGoesFirst(const Next &next) {
    if (!LinkRecovers() || lastPasswordUs_ == 0 || next.kind == Next::Kind::None)
        return false;
    long long latest = lastPasswordUs_ + timing::KEEP_ALIVE_LATEST_US;
    long long busyUntil = MonotonicClockUs() + silenceBeforeNextUs() + replyTimeoutUs() +
                          line_.bytesUs(replyBytes(next.request));
    if (busyUntil <= latest)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keepAliveDue_ = false;
    }
    writePassword();
    keepAliveServedUntilUs_ = MonotonicClockUs() + timing::KEEP_ALIVE_STOOD_FOR_US;
    return true;
}

void Link::transmitStep() {
    // The token is taken at once: nothing else may build a frame while this step does.
    if (!takeLine())
        return;
    Next next = nextRequest();
    if (next.kind != Next::Kind::None && heldBack(next.request)) {
        lineFree();
        setState(State::BackingOff);
        sendLedON_ = false;
        nothingToSend_ = false;
        return;
    }
    heldBackUntilUs_ = 0;
    if (keepAliveGoesFirst(next)) {
        sendLedON_ = false; // the password's own lamp step follows
        nothingToSend_ = false;
        return;
    }
    take(next);
    nothingToSend_ = next.kind == Next::Kind::None;
    if (nothingToSend_) {
        lineFree(); // nothing to send: the line stays free
        sendLedON_ = false;
        return;
    }
    writeFrame("Com write failed! ", true);
    sendLedON_ = true;
}

int Link::writeSingleFrame(int functionCode, int address, int value) {
    if (comConfigure_success_flag() != 1) {
        report("Port not open! ", portState());
        return -1;
    }
    BuildRequestFrame(modbus_tx_buffer_, functionCode, address, value);
    modbus_tx_frame_byte_num_ = REQUEST_FRAME_LENGTH;
    onLine_ = OnLine{};
    onLine_.password = true;
    onLine_.request = {functionCode, address, value & 0xFFFF};
    if (!writeFrame("Com write failed 11! ", false))
        return -1;
    passwordWritten_ = true;
    lastPasswordUs_ = onLine_.sentUs;
    return 0;
}

// Waits until the line has been silent for a frame gap since its last byte, sent or
// received. Bytes still coming (the rest of a reply given up on, or one on the line as
// the port was reopened) are dropped and the silence counted from them; a line that never
// falls silent is written to after the longest wait all the same.
void Link::keepSilence() {
    int port = active_comselect_;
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
        if (wait <= 0 || now - start >= timing::LONGEST_SILENCE_WAIT_US)
            break;
        SleepMicroseconds(wait);
    }
    onLine_.gapUs = MonotonicClockUs() - lastLineActivityUs_;
}

// Writes the frame in the transmit buffer. A short write loses the port: failureText is
// said before the input queue is emptied (the transmit step) or after the port is marked
// closed (the password write).
bool Link::writeFrame(const char *failureText, bool sayFirst) {
    setState(State::Sending);
    int port = active_comselect_;
    // Whatever waits in the input queue answers no request of ours any more (a reply that
    // came after its time-out, the tail of a split one): it must not become the first
    // bytes of this request's reply.
    FlushInQ(port);
    keepSilence();
    int length = modbus_tx_frame_byte_num_;
    int written = ComWrt(port, reinterpret_cast<const char *>(modbus_tx_buffer_), length);
    if (written != length) {
        JournalWriteError(modbus_tx_buffer_);
        if (onLine_.ticket)
            settle(onLine_.ticket,
                   {OutcomeReason::NotSent, 0, "not sent: the port took fewer bytes"});
        onLine_.ticket = 0;
        notePortLost(std::string(failureText) + "(the port took " + std::to_string(written) +
                     " of " + std::to_string(length) + " bytes)");
        if (sayFirst && !report(failureText, PortState::Lost))
            return false; // the port was opened or closed again meanwhile
        FlushInQ(port);
        markPortLost();
        if (!sayFirst)
            report(failureText, PortState::Lost);
        return false;
    }
    long long now = MonotonicClockUs();
    if (framedByLength_)
        roundTripUs_ = ComRoundTripUs(port);
    onLine_.sentUs = now;
    onLine_.lastByteUs = now + line_.bytesUs(length);
    lastLineActivityUs_ = onLine_.lastByteUs;
    JournalRequest(modbus_tx_buffer_, onLine_.entered, onLine_.tries);
    setState(State::AwaitingReply);
    return true;
}
