// The receive side of the link: reply bytes gathered without waiting, the reply ended
// after 200 ms of silence (with fast live data: once whole), given up after its time-out,
// decoded against its request; the outcome to the journal and to whoever queued it, and,
// where we set the rhythm, a request without a good answer tried again.
#include "journal/link_journal.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "registers/scaling.h"
#include "serial/fast_live_data.h"
#include "serial/lamps.h"
#include "serial/link.h"
#include "ui/panels.h"

#include <algorithm>

namespace {

constexpr int RECEIVE_FRAME_MAX = MODBUS_BUFFER_SIZE - 1; // 199 bytes kept of a reply

RequestOutcome outcomeOf(int result, bool write) {
    OutcomeReason reason = IsAcceptedResult(result)    ? OutcomeReason::Accepted
                           : IsExceptionResult(result) ? OutcomeReason::Refused
                                                       : OutcomeReason::Spoiled;
    return {reason, result, OutcomeText(reason, result, write)};
}

bool spoiled(int result) {
    return !IsAcceptedResult(result) && !IsExceptionResult(result);
}

} // namespace

int Link::replyLengthExpected() const {
    int expected = ExpectedReplyLength(modbus_tx_buffer_, modbus_rx_buffer_, receive_count_);
    return expected > RECEIVE_FRAME_MAX ? 0 : expected;
}

// The reply is complete: the decode step takes its first length bytes.
void Link::endFrame(int length) {
    frameEnded_ = true;
    silenceFromUs_ = -1;
    receive_frame_length_ = length;
    receive_count_ = 0;
}

// Fast rhythm: a reply whose length nothing implies ends after a frame gap of silence. One
// still short of its implied length waits for the default 200 ms silence, as a USB adapter
// may hand a reply over in pieces several milliseconds apart.
void Link::endFrameOnSilence() {
    long long silentUs = MonotonicClockUs() - lastReplyByteUs_;
    bool ended = replyLengthExpected() == 0 ? silentUs >= line_.frameGapUs()
                                            : silentUs > timing::FRAME_END_SILENCE_US;
    if (ended)
        endFrame(receive_count_);
}

// What has arrived joins the reply; more than 200 ms of silence ends it.
void Link::collectReplyBytes() {
    int port = active_comselect_;
    int waiting = GetInQLen(port);
    int wanted = std::min(waiting, static_cast<int>(sizeof receive_buffer_));
    int r = waiting < 0 ? waiting : ComRd(port, reinterpret_cast<char *>(receive_buffer_), wanted);
    // No output-queue discard here: the request written in this same cycle may still be
    // on its way (in the adapter, or unread on a pseudo-terminal), and discarding it would
    // cut it short. Nothing else is ever queued for output.
    long long now = MonotonicClockUs();
    if (r < 0) {
        notePortLost("Com Read failed! (" + RS232ErrorText(r) + ")");
        if (report("Com Read failed! ", PortState::Lost))
            markPortLost();
    } else if (r > 0) {
        int parityErrors = ComParityErrors(port);
        bool newErrors = parityErrors != parityErrorsSeen_;
        parityErrorsSeen_ = parityErrors;
        replySpoiled_ = newErrors || (replySpoiled_ && receive_count_ > 0);
        if (onLine_.firstByteUs == 0)
            onLine_.firstByteUs = now;
        for (int i = 0; i < r; ++i) {
            if (receive_count_ < RECEIVE_FRAME_MAX)
                modbus_rx_buffer_[receive_count_++] = receive_buffer_[i];
            else
                FlushInQ(port); // an overlong reply: the rest is dropped
        }
        silenceFromUs_ = -1;
        lastReplyByteUs_ = now;
        lastLineActivityUs_ = std::max(lastLineActivityUs_, lastReplyByteUs_);
        int expected = replyLengthExpected();
        if ((FastLiveData() || framedByLength_) && expected > 0 && receive_count_ >= expected)
            endFrame(expected); // bytes after it answer nothing and are dropped
    } else if (receive_count_ > 0 && FastLiveData()) {
        endFrameOnSilence();
    } else if (receive_count_ > 0) {
        if (silenceFromUs_ < 0)
            silenceFromUs_ = now;
        else if (now - silenceFromUs_ > timing::FRAME_END_SILENCE_US)
            endFrame(receive_count_);
    }
}

// Requests tried again when left unanswered or answered spoiled: the tools' queued ones,
// and, where we set the rhythm, the table reads and the parameter writes. The live poll
// repeats anyway, and the password is not a request of this kind.
bool Link::retriable() const {
    return onLine_.kind == Next::Kind::Queued ||
           (LinkRecovers() &&
            (onLine_.kind == Next::Kind::Write || onLine_.kind == Next::Kind::TableRead));
}

// Whether the request on the line goes out again: retriable, without a good answer, short
// of its last try; a write only while its record still holds what was sent (nothing newer
// entered, nothing read over it). Never on another opening of the port: an opening
// forgets every request in flight.
bool Link::willTryAgain(bool timedOut, int result) const {
    if (!retriable() || (!timedOut && !spoiled(result)) || onLine_.tries >= timing::TRIES)
        return false;
    if (onLine_.kind == Next::Kind::Write)
        return onLine_.record->writeFlag == 0 &&
               RegisterWord(onLine_.record->value) == onLine_.request.word;
    return true;
}

// The request on the line goes out again: its flag raised once more (or, queued, first
// in the queue again) with its next try noted.
void Link::sendAgain() {
    ++retries_;
    Retry again{onLine_.request, onLine_.tries + 1};
    switch (onLine_.kind) {
    case Next::Kind::Write:
        writeRetries_[onLine_.request.address] = again;
        onLine_.record->writeFlag = 1;
        break;
    case Next::Kind::TableRead:
        readRetries_[onLine_.request.address] = again;
        onLine_.record->readFlag = 1;
        break;
    case Next::Kind::Queued: {
        std::lock_guard<std::mutex> lock(mutex_);
        if (withdrawn_.erase(onLine_.ticket))
            break; // nobody waits for it any more
        queue_.emplace_front(onLine_.ticket, onLine_.request);
        queuedTries_[onLine_.ticket] = again.nextTry;
        break;
    }
    default:
        break;
    }
    onLine_.ticket = 0;
}

// A table read or a parameter write without a good answer at its last try: the journal
// says so ("not read: no answer after 3 tries"); the pages and the status bar read it there.
void Link::giveUp(bool timedOut, int result) {
    bool write = onLine_.request.function == FUNCTION_WRITE_REGISTER;
    std::string why =
        std::string(write ? "not written: " : "not read: ") +
        (timedOut ? "no answer"
                  : "the answer was spoiled (" + std::string(ResultMeaning(result)) + ")") +
        " after " + std::to_string(onLine_.tries) + " tries";
    ++givenUp_;
    JournalGaveUp(modbus_tx_buffer_, onLine_.entered, why);
}

// The request on the line has its outcome: the decoder's result, or a time-out.
void Link::finish(int result, bool timedOut, bool again) {
    long long now = MonotonicClockUs();
    const LinkRequest &asked = onLine_.request;
    bool failed = timedOut || IsExceptionResult(result);
    // The back-off of a request left unanswered counts from its last byte: its time-out has
    // already kept the line quiet that long.
    if (failed)
        lastFailure_ = Failure{asked, timedOut ? onLine_.lastByteUs : now};
    else if (lastFailure_ && lastFailure_->request.address == asked.address)
        lastFailure_.reset();
    // A request left unanswered right after a reply may have come too soon for a slow bus
    // turnaround: the silence is learned longer, unless one as soon after a reply has been
    // answered already (a reply lost on a lossy line says nothing of the turnaround).
    bool afterReply = lastAnswered_;
    if (!timedOut && afterReply)
        heardGapUs_ = std::min(heardGapUs_, onLine_.gapUs);
    if (timedOut && FastLiveData() && afterReply &&
        onLine_.gapUs < timing::LONGEST_LEARNED_GAP_US &&
        onLine_.gapUs + timing::GAP_JITTER_US < heardGapUs_)
        learnedGapUs_ = std::clamp(2 * onLine_.gapUs, timing::FIRST_LEARNED_GAP_US,
                                   timing::LONGEST_LEARNED_GAP_US);
    lastAnswered_ = !timedOut;
    if (!timedOut && onLine_.firstByteUs > 0 && onLine_.lastByteUs > 0)
        fitted_.answered(onLine_.firstByteUs - onLine_.lastByteUs);
    else if (timedOut)
        fitted_.unanswered();
    fittedMarginUs_ = fitted_.marginUs();
    if (result == UNPACK_PASSWORD_ACCEPTED && !timedOut)
        passwordTaken_ = 1;
    if (again) {
        sendAgain();
        return;
    }
    if (onLine_.kind == Next::Kind::Write)
        writeRetries_.erase(asked.address);
    else if (onLine_.kind == Next::Kind::TableRead)
        readRetries_.erase(asked.address);
    bool gaveUp = retriable() && (timedOut || spoiled(result)) && onLine_.tries >= timing::TRIES;
    if (gaveUp)
        giveUp(timedOut, result);
    if (onLine_.ticket) {
        RequestOutcome outcome = timedOut ? RequestOutcome{OutcomeReason::NoAnswer, 0, "no answer"}
                                          : outcomeOf(result, asked.function == 6);
        if (gaveUp)
            outcome.text += " after " + std::to_string(onLine_.tries) + " tries";
        settle(onLine_.ticket, outcome);
        onLine_.ticket = 0;
    }
}

// Whether the reply to the request on the line is overdue: more than the system's
// 2000 ms since the receive step first found it outstanding, or, where we set the rhythm,
// not begun within the time-out fitted to the line.
bool Link::replyOverdue(long long now) const {
    if (frameEnded_)
        return false;
    if (timeoutFromUs_ >= 0 && now - timeoutFromUs_ > timing::REPLY_TIMEOUT_US + roundTripUs_)
        return true;
    return LinkRecovers() && onLine_.sentUs > 0 && receive_count_ == 0 &&
           onLine_.firstByteUs == 0 && now - onLine_.sentUs > replyTimeoutUs();
}

// An overdue reply gives the line back. A reply completed in this same call is decoded
// instead: the line is given back once, by whichever ends the request.
void Link::timeOutReply() {
    if (com_idle_ != 0) {
        timeoutFromUs_ = -1;
        recieveLedON_ = false;
        return;
    }
    long long now = MonotonicClockUs();
    if (timeoutFromUs_ < 0) {
        timeoutFromUs_ = now;
        if (!LinkRecovers())
            return;
    }
    if (!replyOverdue(now))
        return;
    bool again = willTryAgain(true, 0);
    JournalTimeOut(modbus_tx_buffer_, modbus_rx_buffer_, receive_count_, again);
    finish(0, true, again);
    timeoutFromUs_ = -1;
    receive_count_ = 0; // a partial reply is dropped
    recieveLedON_ = false;
    lineFree();
}

// The complete reply checked against the request it answers, still in the transmit buffer.
void Link::decodeReply() {
    if (!frameEnded_)
        return;
    frameEnded_ = false;
    // The fields the decoder does not look at are held to the request where the tools set
    // the rules (their own requests, fast live data): a reply that disagrees is spoiled and
    // nothing of it stored. The system's own requests in its own rhythm are decoded as it
    // specifies; the journal still notes what disagreed.
    int disagrees = ReplyFieldsCheck(modbus_rx_buffer_, receive_frame_length_, modbus_tx_buffer_);
    bool heldToRequest = onLine_.ticket != 0 || FastLiveData();
    int result =
        replySpoiled_ ? REPLY_PARITY_ERROR
        : disagrees != 0 && heldToRequest
            ? disagrees
            : modbus_unpackage(modbus_rx_buffer_, receive_frame_length_, modbus_tx_buffer_);
    bool again = willTryAgain(false, result);
    JournalReply(modbus_tx_buffer_, modbus_rx_buffer_, receive_frame_length_, result,
                 heldToRequest ? 0 : disagrees, again);
    finish(result, false, again);
    replySpoiled_ = false;
    recieveLedON_ = result == UNPACK_READ_STORED;
    timeoutFromUs_ = -1;
    lineFree();
}

void Link::receiveStep() {
    // The receive lamp blinks while accepted reads follow each other.
    BlinkLamp(PanelMain::LED_RECIEVE, recieveLedON_, recieveLedShineDelay_);
    if (com_idle_ == 0)
        collectReplyBytes();
    timeOutReply();
    decodeReply();
}
