// The receive side of the link: reply bytes gathered without waiting, the reply ended
// after 200 ms of silence (with fast live data: once whole), given up after 2000 ms,
// decoded against its request; the outcome to the journal and to whoever queued it.
#include "journal/link_journal.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "serial/fast_live_data.h"
#include "serial/lamps.h"
#include "serial/link.h"
#include "ui/panels.h"

#include <algorithm>

namespace {

constexpr int RECEIVE_FRAME_MAX = MODBUS_BUFFER_SIZE - 1; // 199 bytes kept of a reply
constexpr long long FRAME_END_SILENCE_MS = 200;
constexpr long long REPLY_TIMEOUT_MS = 2000;
// A controller that leaves a request unanswered right after answering one may still be
// turning the bus round: the silence before a request grows (doubling, from 5 ms) up to
// this, for as long as the port stays open.
constexpr long long LONGEST_LEARNED_GAP_US = 20'000;
constexpr long long FIRST_LEARNED_GAP_US = 5'000;

RequestOutcome outcomeOf(int result, bool write) {
    OutcomeReason reason = IsAcceptedResult(result)    ? OutcomeReason::Accepted
                           : IsExceptionResult(result) ? OutcomeReason::Refused
                                                       : OutcomeReason::Spoiled;
    return {reason, result, OutcomeText(reason, result, write)};
}

} // namespace

int Link::replyLengthExpected() const {
    int expected = ExpectedReplyLength(modbus_tx_buffer, modbus_rx_buffer, receive_count);
    return expected > RECEIVE_FRAME_MAX ? 0 : expected;
}

// The reply is complete: the decode step takes its first length bytes.
void Link::endFrame(int length) {
    receive_frame_end_flag = 1;
    receive_frame_end_delay = 0;
    receive_frame_length = length;
    receive_count = 0;
}

// Fast rhythm: a reply whose length nothing implies ends after a frame gap of silence. One
// still short of its implied length waits for the default 200 ms silence, as a USB adapter
// may hand a reply over in pieces several milliseconds apart.
void Link::endFrameOnSilence() {
    long long silentUs = MonotonicClockUs() - lastReplyByteUs_;
    bool ended = replyLengthExpected() == 0 ? silentUs >= settings_.frameGapUs()
                                            : silentUs > FRAME_END_SILENCE_MS * 1000;
    if (ended)
        endFrame(receive_count);
}

// What has arrived joins the reply; more than 200 ms of silence ends it.
void Link::collectReplyBytes() {
    int port = active_comselect;
    receive_leng = GetInQLen(port);
    int wanted = std::min(receive_leng, static_cast<int>(sizeof receive_buffer));
    int r = receive_leng < 0 ? receive_leng
                             : ComRd(port, reinterpret_cast<char *>(receive_buffer), wanted);
    // No output-queue discard here: the request written in this same cycle may still be
    // on its way (in the adapter, or unread on a pseudo-terminal), and discarding it would
    // cut it short. Nothing else is ever queued for output.
    if (r < 0) {
        notePortLost("Com Read failed! (" + RS232ErrorText(r) + ")");
        MessagePopup("Error", "Com Read failed! ");
        markPortLost();
    } else if (r > 0) {
        int parityErrors = ComParityErrors(port);
        bool newErrors = parityErrors != parityErrorsSeen_;
        parityErrorsSeen_ = parityErrors;
        replySpoiled_ = newErrors || (replySpoiled_ && receive_count > 0);
        for (int i = 0; i < r; ++i) {
            if (receive_count < RECEIVE_FRAME_MAX)
                modbus_rx_buffer[receive_count++] = receive_buffer[i];
            else
                FlushInQ(port); // an overlong reply: the rest is dropped
        }
        receive_frame_end_delay = 0;
        lastReplyByteUs_ = MonotonicClockUs();
        lastLineActivityUs_ = std::max(lastLineActivityUs_, lastReplyByteUs_);
        int expected = replyLengthExpected();
        if (FastLiveData() && expected > 0 && receive_count >= expected)
            endFrame(expected); // bytes after it answer nothing and are dropped
    } else if (receive_count > 0 && FastLiveData()) {
        endFrameOnSilence();
    } else if (receive_count > 0) {
        if (receive_frame_end_delay == 0) {
            receive_frame_end_delay = 1;
            receive_frame_end_delay_begin = MonotonicClockMs();
        } else {
            receive_frame_end_delay_end = MonotonicClockMs();
            if (receive_frame_end_delay_end - receive_frame_end_delay_begin > FRAME_END_SILENCE_MS)
                endFrame(receive_count);
        }
    }
}

// The request on the line has its outcome: the decoder's result, or a time-out.
void Link::finish(int result, bool timedOut) {
    FrameView request(modbus_tx_buffer);
    LinkRequest asked{request.function(), request.address(), request.value()};
    bool failed = timedOut || IsExceptionResult(result);
    if (failed)
        lastFailure_ = Failure{asked, MonotonicClockUs()};
    else if (lastFailure_ && lastFailure_->request.address == asked.address)
        lastFailure_.reset();
    if (timedOut && FastLiveData() && lastAnswered_ && onLine_.gapUs < LONGEST_LEARNED_GAP_US)
        learnedGapUs_ = std::clamp(2 * onLine_.gapUs, FIRST_LEARNED_GAP_US, LONGEST_LEARNED_GAP_US);
    lastAnswered_ = !timedOut;
    if (result == UNPACK_PASSWORD_ACCEPTED && !timedOut)
        hci_commnication_enable_3421 = 1;
    if (onLine_.ticket) {
        settle(onLine_.ticket, timedOut ? RequestOutcome{OutcomeReason::NoAnswer, 0, "no answer"}
                                        : outcomeOf(result, request.isWrite()));
        onLine_.ticket = 0;
    }
}

// More than 2000 ms without a reply gives the line back. A reply completed in this same
// call is decoded instead: the line is given back once, by whichever ends the request.
void Link::timeOutReply() {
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
        JournalTimeOut(modbus_tx_buffer, modbus_rx_buffer, receive_count);
        finish(0, true);
        com_idle_delay = 0;
        receive_count = 0; // a partial reply is dropped
        com_idle = 1;
        recieveLedON = 0;
    }
}

// The complete reply checked against the request it answers, still in the transmit buffer.
void Link::decodeReply() {
    if (receive_frame_end_flag != 1)
        return;
    receive_frame_end_flag = 0;
    // The fields the decoder does not look at are held to the request where the tools set
    // the rules (their own requests, fast live data): a reply that disagrees is spoiled and
    // nothing of it stored. The system's own requests in its own rhythm are decoded as it
    // specifies; the journal still notes what disagreed.
    int disagrees = ReplyFieldsCheck(modbus_rx_buffer, receive_frame_length, modbus_tx_buffer);
    bool heldToRequest = onLine_.ticket != 0 || FastLiveData();
    int result = replySpoiled_ ? REPLY_PARITY_ERROR
                 : disagrees != 0 && heldToRequest
                     ? disagrees
                     : modbus_unpackage(modbus_rx_buffer, receive_frame_length, modbus_tx_buffer);
    JournalReply(modbus_tx_buffer, modbus_rx_buffer, receive_frame_length, result,
                 heldToRequest ? 0 : disagrees);
    finish(result, false);
    replySpoiled_ = false;
    recieveLedON = result == UNPACK_READ_STORED ? 1 : 0;
    com_idle_delay = 0;
    com_idle = 1;
}

void Link::receiveStep() {
    // The receive lamp blinks while accepted reads follow each other.
    BlinkLamp(PanelMain::LED_RECIEVE, recieveLedON == 1, recieveLedShineDelay);
    if (com_idle == 0)
        collectReplyBytes();
    timeOutReply();
    decodeReply();
}
