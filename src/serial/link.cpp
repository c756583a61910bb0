// The link's life: opening and closing the port, the request queue and its outcomes, the
// passwords that go out ahead of everything, the failures reported to the UI thread, and
// the rest between passes.
#include "serial/link.h"

#include "journal/link_journal.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "registers/scaling.h"
#include "serial/fast_live_data.h"
#include "serial/lamps.h"
#include "ui/panels.h"

#include <algorithm>
#include <utility>

namespace {
constexpr int QUEUE_SIZE = 1024; // the system's input and output queues
constexpr double PORT_TIMEOUT_S = 5.0;
} // namespace

Link &TheLink() {
    static Link link;
    return link;
}

const char *LinkStateText(Link::State state) {
    switch (state) {
    case Link::State::Closed:
        return "closed";
    case Link::State::Settling:
        return "settling after opening";
    case Link::State::Idle:
        return "idle";
    case Link::State::BackingOff:
        return "backing off";
    case Link::State::Sending:
        return "sending";
    case Link::State::AwaitingReply:
        return "awaiting reply";
    case Link::State::Reporting:
        return "waiting for a message to be closed";
    case Link::State::Lost:
        return "lost";
    }
    return "";
}

namespace {
Link::PortState portOf(Link::State state) {
    return state == Link::State::Closed ? Link::PortState::Closed
           : state == Link::State::Lost ? Link::PortState::Lost
                                        : Link::PortState::Open;
}
} // namespace

Link::PortState Link::portState() const {
    return state_ == State::Reporting ? portWhileReporting_.load() : portOf(state_);
}

int Link::comConfigure_success_flag() const {
    State state = state_ == State::Reporting ? stateBeforeReport_.load() : state_.load();
    return portOf(state) == PortState::Open ? 1 : 0;
}

std::string Link::device() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return device_;
}

void Link::reset() {
    forgetPort();
    passwordTaken_ = 0;
    query_enable_flag_ = 0;
    std::fill(std::begin(modbus_tx_buffer_), std::end(modbus_tx_buffer_), 0);
    std::fill(std::begin(modbus_rx_buffer_), std::end(modbus_rx_buffer_), 0);
    modbus_tx_frame_byte_num_ = 0;
    passwordWritten_ = false;
    sendLedON_ = false;
    sendLedShineDelay_ = 0;
    receive_frame_length_ = 0;
    recieveLedShineDelay_ = 0;
    forgetLine();
    settings_ = LineSettings{};
    line_ = LineTiming{};
    requestBytesUs_ = line_.bytesUs(REQUEST_FRAME_LENGTH);
    fitted_.reset();
    fittedMarginUs_ = fitted_.marginUs();
    retries_ = 0;
    givenUp_ = 0;
    learnedGapUs_ = 0;
    heardGapUs_ = LLONG_MAX;
    lastLineActivityUs_ = 0;
    quietAfterOpening_ = false;
    lastAnswered_ = false;
    lastFailure_.reset();
    heldBackUntilUs_ = 0;
    writeRetries_.clear();
    readRetries_.clear();
    nothingToSend_ = false;
    lampStepUs_ = {};
    lampsDark_ = false;
    lastPasswordUs_ = 0;
    keepAliveServedUntilUs_ = 0;
    keepAlivePeriodMs_ = 0;
    scheduledPeriodMs_ = 0;
    nextKeepAliveMs_ = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    queuedTries_.clear();
    outcomes_.clear();
    withdrawn_.clear();
    keepAliveDue_ = false;
    keepAliveFailed_ = false;
    device_.clear();
    reportShown_ = reportsMade_ = 0;
    ++portChanges_;
}

void Link::forgetPort() {
    setState(State::Closed);
    active_comselect_ = 1;
    lostTold_ = false;
}

// No reply to an earlier request can come any more: the line is free, nothing is gathered.
void Link::forgetLine() {
    openingPasswordDue_ = false;
    parityErrorsSeen_ = 0;
    replySpoiled_ = false;
    receive_count_ = 0;
    frameEnded_ = false;
    silenceFromUs_ = -1;
    timeoutFromUs_ = -1;
    recieveLedON_ = false;
    onLine_ = OnLine{};
    com_idle_ = 1;
}

PortOpening Link::open(const LineSettings &settings) {
    std::string device = SerialDeviceForPort(settings.port);
    int status = OpenComConfig(settings.port, "", settings.baud, settings.parity, settings.dataBits,
                               settings.stopBits, QUEUE_SIZE, QUEUE_SIZE);
    if (status != 0) {
        if (state_ != State::Lost) // a lost port stays lost: its adapter may yet come back
            setState(State::Closed);
        PortOpening failed{status, RS232OpenFailureText(settings.port, status)};
        JournalPortOpenFailed(device, failed.text);
        return failed;
    }
    settings_ = settings;
    line_ = LineTiming(settings);
    requestBytesUs_ = line_.bytesUs(REQUEST_FRAME_LENGTH);
    // Through a serial device server the bytes come in the network's packets: the silence
    // that ends a frame cannot be seen, so a reply ends once its length says it is whole,
    // and the connection's round trip is added to the time-out.
    framedByLength_ = IsNetworkPort(device);
    roundTripUs_ = 0;
    fitted_.reset();
    fittedMarginUs_ = fitted_.marginUs();
    active_comselect_ = settings.port;
    lostTold_ = false;
    lampsDark_ = false;
    JournalPortOpened(device);
    FlushInQ(settings.port);
    SetComTime(settings.port, PORT_TIMEOUT_S); // its status is the caller's to check
    forgetLine();
    lastFailure_.reset();
    heldBackUntilUs_ = 0;
    learnedGapUs_ = 0;
    heardGapUs_ = LLONG_MAX;
    writeRetries_.clear(); // a write is never repeated on another opening
    readRetries_.clear();
    // A reply to a request made before the change may still be on the line, and a USB
    // adapter hands one over in chunks several milliseconds apart: the first request waits
    // for a longer silence, counted from now.
    lastLineActivityUs_ = MonotonicClockUs();
    quietAfterOpening_ = true;
    // The fresh line is taken for the password at once: a controller power-cycled
    // meanwhile is locked, and must not wait for the next keep-alive to hear it.
    com_idle_ = 0;
    openingPasswordDue_ = true;
    setState(State::Settling);
    std::lock_guard<std::mutex> lock(mutex_);
    device_ = device;
    ++portChanges_;
    keepAliveDue_ = false; // the opening's password stands for it
    nextKeepAliveMs_ = MonotonicClockMs() + keepAlivePeriodMs_;
    scheduledPeriodMs_ = keepAlivePeriodMs_;
    return {};
}

int Link::close() {
    int port = active_comselect_;
    int status = CloseCom(port);
    if (status != 0)
        return status;
    setState(State::Closed);
    lostTold_ = false;
    JournalPortClosed(SerialDeviceForPort(port));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++portChanges_;
    }
    dropQueued("not sent: the port was closed");
    dropPendingWrites("not sent: the port was closed");
    return 0;
}

// The writes still waiting when a port stops: the next port opened may well reach another
// controller, which must not be sent what was meant for this one.
void Link::dropPendingWrites(const std::string &why) {
    for (const DataTable &table : parameterTables)
        for (int i = 0; i < table.count; ++i) {
            DataItem &record = table.items[i];
            int pending = 1;
            if (!record.writeFlag.compare_exchange_strong(pending, 0))
                continue;
            double entered = record.value;
            unsigned char frame[REQUEST_FRAME_LENGTH];
            BuildRequestFrame(frame, FUNCTION_WRITE_REGISTER, record.address,
                              RegisterWord(entered));
            JournalWriteDropped(frame, entered, why);
        }
    writeRetries_.clear();
}

void Link::darkenLampsOfALostPort() {
    if (!lostTold_ || lampsDark_)
        return;
    lampsDark_ = true;
    DarkenLamps();
    sendLedShineDelay_ = 0;
    recieveLedShineDelay_ = 0;
}

void Link::notePortLost(const std::string &why) {
    JournalPortLost(SerialDeviceForPort(active_comselect_), why);
}

// A read or write failed: the port is treated as closed (not closed at the platform).
// Its lamps go dark at once: nothing comes or goes on it any more.
void Link::markPortLost() {
    setState(State::Lost);
    lostTold_ = true;
    lampsDark_ = false;
    darkenLampsOfALostPort();
    if (onLine_.ticket)
        settle(onLine_.ticket, {OutcomeReason::Lost, 0, "no answer: the port was lost"});
    onLine_.ticket = 0;
    dropQueued("not sent: the port was lost");
    dropPendingWrites("not sent: the port was lost");
    readRetries_.clear();
}

// A failure the system shows in a popup titled "Error". On the UI thread it is shown at
// once. From the communication thread the UI thread is asked to show it, and the link
// waits, Reporting, until it has been closed, as a caller of the popup would; the wait
// still lets the thread be paused, and ends early once the port is opened or closed
// again, the thread is asked to stop or the program ends. Meanwhile the port is taken to
// be in the state given (a failed port as lost). true: the port in play is still the one
// the failure was on.
bool Link::report(const char *text, PortState meanwhile) {
    if (IsUserInterfaceThread()) {
        MessagePopup("Error", text);
        return true;
    }
    uint64_t id = 0, changes = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = ++reportsMade_;
        changes = portChanges_;
    }
    State before = state_;
    stateBeforeReport_ = before;
    portWhileReporting_ = meanwhile;
    setState(State::Reporting);
    ShowPopupLater("Error", text, [this, id] {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            reportShown_ = std::max(reportShown_, id);
        }
        wake();
    });
    bool samePort = true;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (reportShown_ >= id)
                break;
            if (portChanges_ != changes) {
                samePort = false;
                break;
            }
        }
        if (UserInterfaceEnding() || (waitsEnd_ && waitsEnd_()))
            break;
        ThreadCheckpoint();
        RestUnlessWoken(waker_, timing::LOOK_AGAIN_US / 1000);
    }
    State expected = State::Reporting;
    state_.compare_exchange_strong(expected, before); // unless an opening or closing set it
    return samePort;
}

void Link::setWaitsEndWhen(std::function<bool()> stopRequested) {
    waitsEnd_ = std::move(stopRequested);
}

RequestTicket Link::submit(const LinkRequest &request) {
    std::lock_guard<std::mutex> lock(mutex_);
    RequestTicket ticket = nextTicket_++;
    if (comConfigure_success_flag() != 1)
        outcomes_[ticket] = {OutcomeReason::NotSent, 0, "not sent: the port is not open"};
    else
        queue_.emplace_back(ticket, request);
    return ticket;
}

std::optional<RequestOutcome> Link::takeOutcome(RequestTicket ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = outcomes_.find(ticket);
    if (it == outcomes_.end())
        return std::nullopt;
    RequestOutcome outcome = std::move(it->second);
    outcomes_.erase(it);
    return outcome;
}

void Link::withdraw(RequestTicket ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto queued = std::find_if(queue_.begin(), queue_.end(),
                               [ticket](const auto &q) { return q.first == ticket; });
    queuedTries_.erase(ticket);
    if (queued != queue_.end())
        queue_.erase(queued);
    else if (!outcomes_.erase(ticket))
        withdrawn_.insert(ticket); // on the line: its outcome is dropped when it comes
}

bool Link::waiting(RequestTicket ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(queue_.begin(), queue_.end(),
                       [ticket](const auto &q) { return q.first == ticket; });
}

void Link::settle(RequestTicket ticket, RequestOutcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    queuedTries_.erase(ticket);
    if (!withdrawn_.erase(ticket))
        outcomes_[ticket] = std::move(outcome);
}

void Link::dropQueued(const std::string &why) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &queued : queue_)
        outcomes_[queued.first] = {OutcomeReason::NotSent, 0, why};
    queue_.clear();
    queuedTries_.clear();
    keepAliveDue_ = false;
}

void Link::requestKeepAlive() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keepAliveDue_ = true;
    }
    wake();
}

bool Link::takeKeepAliveFailure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(keepAliveFailed_, false);
}

void Link::wake() {
    waker_.wake();
}

bool Link::takeLine() {
    int expected = 1;
    return com_idle_.compare_exchange_strong(expected, 0);
}

// The line is given back: the next request may go once its silence has been kept.
void Link::lineFree() {
    com_idle_ = 1;
    if (portState() == PortState::Open)
        setState(State::Idle);
}

bool Link::takeTxPackageFlagSend() {
    return std::exchange(passwordWritten_, false);
}

void Link::setKeepAlivePeriod(long long periodMs) {
    keepAlivePeriodMs_ = periodMs;
}

void Link::scheduleKeepAlive() {
    long long period = keepAlivePeriodMs_;
    long long now = MonotonicClockMs();
    if (period != scheduledPeriodMs_) { // (re)started: the first one a period from now
        scheduledPeriodMs_ = period;
        nextKeepAliveMs_ = now + period;
    }
    if (period <= 0 || now < nextKeepAliveMs_)
        return;
    nextKeepAliveMs_ = std::max(nextKeepAliveMs_ + period, now + 1);
    std::lock_guard<std::mutex> lock(mutex_);
    keepAliveDue_ = true;
}

// The password write of a keep-alive, on the line already taken for it.
void Link::writePassword() {
    if (writeSingleFrame(FUNCTION_WRITE_REGISTER, communication_password_hci.address,
                         static_cast<int>(communication_password_hci.value)) == -1) {
        std::lock_guard<std::mutex> lock(mutex_);
        keepAliveFailed_ = true;
    }
}

void Link::serveDuePasswords() {
    if (comConfigure_success_flag() != 1)
        return;
    scheduleKeepAlive();
    if (openingPasswordDue_) {
        openingPasswordDue_ = false;
        writeSingleFrame(FUNCTION_WRITE_REGISTER, communication_password_hci.address,
                         static_cast<int>(communication_password_hci.value));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!keepAliveDue_)
            return;
        // Where we set the rhythm the password may have gone out ahead of its time: the
        // keep-alive asked for now is the one it stood for.
        if (MonotonicClockUs() < keepAliveServedUntilUs_) {
            keepAliveDue_ = false;
            return;
        }
    }
    if (!takeLine())
        return; // it goes out once the line is free
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keepAliveDue_ = false;
    }
    writePassword();
}

void Link::rest(int ms) {
    long long end = MonotonicClockMs() + ms;
    for (;;) {
        serveDuePasswords();
        long long left = end - MonotonicClockMs();
        if (left <= 0)
            return;
        RestUnlessWoken(waker_, left);
    }
}

long long Link::frameGapUs() const {
    return std::max({line_.frameGapUs(), learnedGapUs_, LineTurnaroundMs() * 1000LL});
}

long long Link::silenceBeforeNextUs() const {
    return quietAfterOpening_ ? std::max(frameGapUs(), timing::AFTER_OPENING_US) : frameGapUs();
}

// Where we set the rhythm: a reply must begin within the request's bytes on the line, the
// bus turnaround and the margin fitted to the replies seen.
long long Link::replyTimeoutUs() const {
    if (!LinkRecovers())
        return timing::REPLY_TIMEOUT_US + roundTripUs_;
    return roundTripUs_ + std::min(timing::REPLY_TIMEOUT_US,
                                   requestBytesUs_ + LineTurnaroundMs() * 1000LL + fittedMarginUs_);
}

bool Link::lampStepDue(int lamp) {
    if (!FastLiveData())
        return true;
    size_t slot = lamp == PanelMain::LED_TRANSMIT ? 0 : 1;
    long long now = MonotonicClockUs();
    if (now >= lampStepUs_[slot] && now - lampStepUs_[slot] < timing::PASS_US)
        return false; // (a clock that went back, a test's, counts as due)
    lampStepUs_[slot] = now;
    return true;
}

void Link::transmitLampStep(bool singleFrameSent) {
    if (lostTold_)
        return; // dark since the port was lost in this pass
    BlinkLamp(PanelMain::LED_TRANSMIT, sendLedON_ || singleFrameSent, sendLedShineDelay_);
}

std::string OutcomeText(OutcomeReason reason, int result, bool write) {
    switch (reason) {
    case OutcomeReason::Accepted:
        return write ? "written" : "read";
    case OutcomeReason::Refused:
        return std::string("refused by the controller (") + ResultMeaning(result) + ")";
    case OutcomeReason::Spoiled:
        return std::string("the answer was spoiled (") + ResultMeaning(result) + ")";
    case OutcomeReason::NoAnswer:
        return "no answer";
    case OutcomeReason::NotSent:
        return "not sent";
    case OutcomeReason::Lost:
        return "no answer: the port was lost";
    }
    return {};
}
