// The link's life: opening and closing the port, the request queue and its outcomes, the
// passwords that go out ahead of everything, and the rest between passes.
#include "serial/link.h"

#include "journal/link_journal.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "registers/scaling.h"
#include "serial/fast_live_data.h"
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

void Link::reset() {
    comConfigure_success_flag = 0;
    active_comselect = 1;
    hci_commnication_enable_3421 = 0;
    query_enable_flag = 0;
    std::fill(std::begin(modbus_tx_buffer), std::end(modbus_tx_buffer), 0);
    std::fill(std::begin(modbus_rx_buffer), std::end(modbus_rx_buffer), 0);
    modbus_tx_frame_byte_num = 0;
    tx_package_flag = 0;
    tx_package_flag_send = 0;
    sendLedON = 0;
    sendLedON_1 = 0;
    sendLedShineDelay = 0;
    receive_leng = 0;
    receive_frame_length = 0;
    receive_frame_end_delay_begin = receive_frame_end_delay_end = 0;
    com_idle_delay_begin = com_idle_delay_end = 0;
    recieveLedShineDelay = 0;
    forgetLine();
    settings_ = LineSettings{};
    learnedGapUs_ = 0;
    lastLineActivityUs_ = 0;
    quietAfterOpening_ = false;
    lastFailure_.reset();
    heldBackUntilUs_ = 0;
    nothingToSend_ = false;
    lampStepUs_ = {};
    keepAlivePeriodMs_ = 0;
    scheduledPeriodMs_ = 0;
    nextKeepAliveMs_ = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    outcomes_.clear();
    withdrawn_.clear();
    keepAliveDue_ = false;
    keepAliveFailed_ = false;
    lostTold_ = false;
}

// No reply to an earlier request can come any more: the line is free, nothing is gathered.
void Link::forgetLine() {
    openingPasswordDue_ = false;
    parityErrorsSeen_ = 0;
    replySpoiled_ = false;
    receive_count = 0;
    receive_frame_end_delay = 0;
    receive_frame_end_flag = 0;
    com_idle_delay = 0;
    recieveLedON = 0;
    onLine_ = OnLine{};
    com_idle = 1;
}

PortOpening Link::open(const LineSettings &settings) {
    std::string device = SerialDeviceForPort(settings.port);
    int status = OpenComConfig(settings.port, "", settings.baud, settings.parity, settings.dataBits,
                               settings.stopBits, QUEUE_SIZE, QUEUE_SIZE);
    if (status != 0) {
        comConfigure_success_flag = 0;
        PortOpening failed{status, RS232OpenFailureText(settings.port, status)};
        JournalPortOpenFailed(device, failed.text);
        return failed;
    }
    settings_ = settings;
    active_comselect = settings.port;
    comConfigure_success_flag = 1;
    lostTold_ = false;
    JournalPortOpened(device);
    FlushInQ(settings.port);
    SetComTime(settings.port, PORT_TIMEOUT_S); // its status is the caller's to check
    forgetLine();
    lastFailure_.reset();
    learnedGapUs_ = 0;
    // A reply to a request made before the change may still be on the line, and a USB
    // adapter hands one over in chunks several milliseconds apart: the first request waits
    // for a longer silence, counted from now.
    lastLineActivityUs_ = MonotonicClockUs();
    quietAfterOpening_ = true;
    // The fresh line is taken for the password at once: a controller power-cycled
    // meanwhile is locked, and must not wait for the next keep-alive to hear it.
    com_idle = 0;
    openingPasswordDue_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    keepAliveDue_ = false; // the opening's password stands for it
    nextKeepAliveMs_ = MonotonicClockMs() + keepAlivePeriodMs_;
    scheduledPeriodMs_ = keepAlivePeriodMs_;
    return {};
}

int Link::close() {
    int port = active_comselect;
    int status = CloseCom(port);
    if (status != 0)
        return status;
    comConfigure_success_flag = 0;
    lostTold_ = false;
    JournalPortClosed(SerialDeviceForPort(port));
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
}

void Link::darkenLampsOfALostPort() {
    if (!lostTold_ || lampsDark_)
        return;
    lampsDark_ = true;
    SetCtrlVal(panelMain, PanelMain::LED_TRANSMIT, 0);
    SetCtrlVal(panelMain, PanelMain::LED_RECIEVE, 0);
    sendLedShineDelay = 0;
    recieveLedShineDelay = 0;
}

void Link::notePortLost(const std::string &why) {
    JournalPortLost(SerialDeviceForPort(active_comselect), why);
}

// A read or write failed: the port is treated as closed (not closed at the platform). Its
// lamps go dark: nothing comes or goes on it any more.
void Link::markPortLost() {
    comConfigure_success_flag = 0;
    lostTold_ = true;
    lampsDark_ = false;
    if (onLine_.ticket)
        settle(onLine_.ticket, {OutcomeReason::Lost, 0, "no answer: the port was lost"});
    onLine_.ticket = 0;
    dropQueued("not sent: the port was lost");
    dropPendingWrites("not sent: the port was lost");
}

RequestTicket Link::submit(const LinkRequest &request) {
    std::lock_guard<std::mutex> lock(mutex_);
    RequestTicket ticket = nextTicket_++;
    if (comConfigure_success_flag != 1)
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
    if (!withdrawn_.erase(ticket))
        outcomes_[ticket] = std::move(outcome);
}

void Link::dropQueued(const std::string &why) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &queued : queue_)
        outcomes_[queued.first] = {OutcomeReason::NotSent, 0, why};
    queue_.clear();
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
    return com_idle.compare_exchange_strong(expected, 0);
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

void Link::serveDuePasswords() {
    if (comConfigure_success_flag != 1)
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
    }
    if (!takeLine())
        return; // it goes out once the line is free
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keepAliveDue_ = false;
    }
    if (writeSingleFrame(FUNCTION_WRITE_REGISTER, communication_password_hci.address,
                         static_cast<int>(communication_password_hci.value)) == -1) {
        std::lock_guard<std::mutex> lock(mutex_);
        keepAliveFailed_ = true;
    }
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
    return std::max({settings_.frameGapUs(), learnedGapUs_, LineTurnaroundMs() * 1000LL});
}

long long Link::silenceBeforeNextUs() const {
    constexpr long long AFTER_OPENING_US = 50'000;
    return quietAfterOpening_ ? std::max(frameGapUs(), AFTER_OPENING_US) : frameGapUs();
}

bool Link::lampStepDue(int lamp) {
    constexpr long long LAMP_STEP_US = 100'000; // the default pass
    if (!FastLiveData())
        return true;
    size_t slot = lamp == PanelMain::LED_TRANSMIT ? 0 : 1;
    long long now = MonotonicClockUs();
    if (now >= lampStepUs_[slot] && now - lampStepUs_[slot] < LAMP_STEP_US)
        return false; // (a clock that went back, a test's, counts as due)
    lampStepUs_[slot] = now;
    return true;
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
