// The link: the one owner of the line to the controller. It holds the port and the line
// settings, the frame buffers, the receive state, the line-free token and a queue of
// requests, and it lives on the communication thread: only that thread touches the port,
// but for opening and closing it, which the settings panel does while that thread is
// paused.
//
// Its state is one value (State) that only the link changes; everyone else reads it, and
// the flags the system names, through accessors. Every timing figure comes from
// serial/line_timing.h, on one monotonic microsecond clock.
//
// The register records' flags are how the system asks for reads and writes; the transmit
// step turns them into requests in the system's order. The keep-alive password and the
// tools' requests are queued here. Every request's outcome goes to the link journal, and
// a queued one's back to whoever queued it.
//
// On the wire, in every rhythm: no request starts less than a frame gap (3.5 characters)
// after the last byte sent or received; the same request is not sent again sooner than
// the back-off after its exception or after the end of a request left unanswered.
// Where we set the rhythm (fast live data, the command-line jobs), a request left
// unanswered or answered spoiled is tried again, the time-out fits the line, and the
// password goes out ahead of a request that could make it late (serial/line_timing.h).
//
// Nothing on screen is touched from the communication thread: a failure the system shows
// in a popup is reported to the UI thread, which shows it while the link waits in the
// Reporting state; the lamps are wanted states the UI thread shows (serial/lamps.h).
#pragma once

#include "modbus/modbus.h"
#include "platform/runtime.h"
#include "serial/line_settings.h"
#include "serial/line_timing.h"
#include "serial/link_request.h"

#include <array>
#include <atomic>
#include <climits>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class Link {
  public:
    enum class State {
        Closed,        // no port: never opened, closed by the user, or an opening failed
        Settling,      // a port just opened, the line taken for its password
        Idle,          // the port open, the line free
        BackingOff,    // the line free, the next request waiting out its back-off
        Sending,       // keeping the silence before a request, and writing it
        AwaitingReply, // a request on the line, its reply being gathered
        Reporting,     // a failure shown on screen; waiting until it is dismissed
        Lost,          // a read or write on the port failed: marked not open, not closed
    };
    enum class PortState { Closed, Open, Lost };

    // ---- Any thread may read ----

    State state() const { return state_; }
    // The port's state: Closed, Open (every state between), or Lost (also while a failure
    // on it is being reported).
    PortState portState() const;
    // The device of the port last opened, "" before any.
    std::string device() const;

    // The flags the system names.
    // (Cleared once a failure's message has been closed, as the system clears it.)
    int comConfigure_success_flag() const;
    int active_comselect() const { return active_comselect_; } // the port last opened
    int hci_commnication_enable_3421() const { return passwordTaken_; }
    int com_idle() const { return com_idle_; } // line-free token: 1 = none outstanding
    int query_enable_flag() const { return query_enable_flag_; }
    // Read requests may be built (the start-up of the program or of a job).
    void enableQueries() { query_enable_flag_ = 1; }

    // The request on the line (or last on it), and the reply gathered for it.
    const unsigned char *modbus_tx_buffer() const { return modbus_tx_buffer_; }
    int modbus_tx_frame_byte_num() const { return modbus_tx_frame_byte_num_; }
    const unsigned char *modbus_rx_buffer() const { return modbus_rx_buffer_; }
    int receive_count() const { return receive_count_; }
    int receive_frame_length() const { return receive_frame_length_; }

    // The time-out a request started now would have, in microseconds: 2000 ms in the
    // default rhythm; where we set the rhythm, fitted to the line.
    long long replyTimeoutUs() const;
    // The margin of the fitted time-out now (what the link-status window shows).
    long long fittedMarginUs() const { return fittedMarginUs_; }
    // Requests tried again, and given up after their last try, since the program started.
    int retries() const { return retries_; }
    int givenUp() const { return givenUp_; }

    // Everything back to its start: no port, nothing queued (tests, a fresh run).
    void reset();
    // The program's start: no port open, port 1 chosen.
    void forgetPort();

    // ---- Opening and closing: the UI thread, while the communication thread is paused ----

    // Opens the port with these settings and the system's queue sizes, empties its input
    // queue and sets its time-out. On success any request in flight is forgotten and the
    // line is taken for the password, which goes out first (serveDuePasswords).
    PortOpening open(const LineSettings &settings);
    // Closes the open port: 0, or the platform's status (the port then stays open).
    int close();

    // ---- Any thread ----

    // Queues a request. With the port not open it is refused at once (its outcome: not
    // sent). Served after the pending parameter writes, before the table reads and the
    // live poll.
    RequestTicket submit(const LinkRequest &request);
    // The outcome of a queued request once it has one (taken: asked once).
    std::optional<RequestOutcome> takeOutcome(RequestTicket ticket);
    // A request no longer wanted: not sent if it still waits, its outcome not kept.
    void withdraw(RequestTicket ticket);
    // Whether a queued request still waits its turn (not yet on the line).
    bool waiting(RequestTicket ticket);
    // The password once more, at the next free slot of any rhythm; asked again before it
    // went out, it still goes out once.
    void requestKeepAlive();
    // Whether a keep-alive write failed (the port took fewer bytes) since the last call.
    bool takeKeepAliveFailure();
    // The port was lost (a read or write failed) and that was said; not yet opened or
    // closed since. Nobody needs to say it again.
    bool portLostTold() const { return lostTold_; }
    // Where no keep-alive timers run (the command-line jobs have no window): the link asks
    // for the password itself every periodMs while the port is open; 0: never.
    void setKeepAlivePeriod(long long periodMs);
    // Cuts short the communication thread's rest (something was queued).
    void wake();
    // What, beside the program's end, ends the communication thread's wait for a failure
    // it reported to be dismissed (its being asked to stop).
    void setWaitsEndWhen(std::function<bool()> stopRequested);
    // The settings of the port last opened (the communication thread).
    const LineSettings &settings() const { return settings_; }

    // ---- The communication thread ----

    // Takes the line-free token in one step: true if it was free (and is now taken).
    bool takeLine();
    // The password after an opening (on the line taken for it), then a due keep-alive if
    // the line is free.
    void serveDuePasswords();
    // A port lost (not closed by the user): its lamps go dark, once.
    void darkenLampsOfALostPort();
    // RS232Send: at most one request (a pending write, a queued request, a table read,
    // the live poll).
    void transmitStep();
    // RS232Rec: gathers reply bytes without waiting, ends the reply, times it out,
    // decodes it and blinks the receive lamp.
    void receiveStep();
    // send_1frame: builds the write frame and writes it at once.
    int writeSingleFrame(int functionCode, int address, int value);
    // modbus_package: builds a request into the transmit buffer.
    void buildRequest(uint16_t data, int address, unsigned char functionCode, int quantity);
    // Whether the password went out as a single frame since the last call
    // (tx_package_flag_send, taken).
    bool takeTxPackageFlagSend();
    // The transmit lamp's step of a pass: it blinks while requests go out.
    void transmitLampStep(bool singleFrameSent);
    // Between two passes of the default rhythm: rests ms, writing a due password meanwhile.
    void rest(int ms);
    // Between two passes with fast live data: returns as soon as there is something to do.
    void waitForTheLine();

    // Whether a lamp takes its blink step now: always in the default rhythm; with fast
    // live data once every 100 ms, so the lamps blink at the pace they always have.
    bool lampStepDue(int lamp);
    // For the fast rhythm and its tests: the length the reply being gathered must have.
    int replyLengthExpected() const;
    // The silence kept before a request now: the line's frame gap, or longer once the
    // controller has been found to need more.
    long long frameGapUs() const;

  private:
    friend struct LinkTestAccess; // the tests' way into states hard to reach on a line

    // What goes out next from the transmit step, not yet taken.
    struct Next {
        enum class Kind { None, Write, Queued, TableRead, LivePoll } kind = Kind::None;
        DataItem *record = nullptr;
        int table = 0;
        LinkRequest request;
        int tries = 1; // this one's try: 2 or 3 are tries again
    };
    // The request on the line, and where it came from.
    struct OnLine {
        Next::Kind kind = Next::Kind::None;
        RequestTicket ticket = 0;
        DataItem *record = nullptr;
        LinkRequest request;
        int tries = 1;
        double entered = 0.0; // a write's value as the record held it
        bool password = false;
        long long sentUs = 0;      // when its write returned (its bytes then leave)
        long long lastByteUs = 0;  // when its last byte has left
        long long gapUs = 0;       // the silence kept before it
        long long firstByteUs = 0; // when the first byte of its reply came
    };
    struct Failure {
        LinkRequest request;
        long long atUs = 0; // the back-off is counted from here
    };
    // A table read or a parameter write to be tried again, where we set the rhythm.
    struct Retry {
        LinkRequest request;
        int nextTry = 2;
    };

    static int tryOf(const std::map<int, Retry> &retries, int key, const LinkRequest &request);
    void setState(State state) { state_ = state; }
    void lineFree();
    Next nextRequest();
    void take(const Next &next);
    bool heldBack(const LinkRequest &request);
    bool keepAliveGoesFirst(const Next &next);
    void writePassword();
    bool writeFrame(const char *failureText, bool sayFirst);
    void keepSilence();
    bool report(const char *text, PortState meanwhile);
    void notePortLost(const std::string &why);
    void markPortLost();
    void forgetLine();
    void finish(int result, bool timedOut, bool again);
    bool retriable() const;
    bool willTryAgain(bool timedOut, int result) const;
    void sendAgain();
    void giveUp(bool timedOut, int result);
    void settle(RequestTicket ticket, RequestOutcome outcome);
    void dropQueued(const std::string &why);
    void dropPendingWrites(const std::string &why);
    void collectReplyBytes();
    void endFrame(int length);
    void endFrameOnSilence();
    bool replyOverdue(long long now) const;
    void timeOutReply();
    void decodeReply();
    long long silenceBeforeNextUs() const;
    void scheduleKeepAlive();

    // ---- Any thread reads ----
    std::atomic<State> state_{State::Closed};
    std::atomic<State> stateBeforeReport_{State::Closed};
    std::atomic<PortState> portWhileReporting_{PortState::Closed};
    std::atomic<int> active_comselect_{1};
    std::atomic<int> passwordTaken_{0};
    std::atomic<int> com_idle_{1};
    std::atomic<int> query_enable_flag_{0};
    std::atomic<long long> fittedMarginUs_{timing::LONGEST_FITTED_MARGIN_US};
    std::atomic<long long> requestBytesUs_{0}; // a request's 8 bytes on the open line
    std::atomic<long long> roundTripUs_{0};    // a network port's round trip, else 0
    std::atomic<int> retries_{0};
    std::atomic<int> givenUp_{0};
    std::atomic<bool> lostTold_{false};

    // ---- The communication thread's (the UI thread's while that thread is paused) ----
    unsigned char modbus_tx_buffer_[MODBUS_BUFFER_SIZE] = {}; // the request on the line
    int modbus_tx_frame_byte_num_ = 0;
    unsigned char modbus_rx_buffer_[MODBUS_BUFFER_SIZE] = {}; // the reply being gathered
    unsigned char receive_buffer_[1024] = {};
    int receive_count_ = 0;
    int receive_frame_length_ = 0;
    bool frameEnded_ = false;      // receive_frame_end_flag: a reply waits to be decoded
    long long silenceFromUs_ = -1; // the default rhythm's frame-end silence, from here
    long long timeoutFromUs_ = -1; // the system's 2000 ms reply time-out, from here
    bool passwordWritten_ = false; // tx_package_flag_send
    bool sendLedON_ = false;       // the transmit step wrote a frame
    bool recieveLedON_ = false;    // the last reply was an accepted read
    int sendLedShineDelay_ = 0;    // blink phases of the lamps, 0 to 10
    int recieveLedShineDelay_ = 0;

    LineSettings settings_;
    LineTiming line_;
    FittedTimeout fitted_;
    bool openingPasswordDue_ = false;
    bool nothingToSend_ = false;
    int parityErrorsSeen_ = 0;
    bool replySpoiled_ = false;
    long long lastReplyByteUs_ = 0;
    long long lastLineActivityUs_ = 0; // the last byte sent or received (its end)
    long long learnedGapUs_ = 0;       // a longer silence this controller was found to need
    long long heardGapUs_ = LLONG_MAX; // the shortest silence after a reply that was answered
    bool quietAfterOpening_ = false;   // the first request since an opening waits longer
    bool framedByLength_ = false;      // a network port: no silence to see, a reply ends whole
    bool lastAnswered_ = false;        // the last request had a complete answer of any kind
    OnLine onLine_;
    std::optional<Failure> lastFailure_;
    long long heldBackUntilUs_ = 0;
    std::map<int, Retry> writeRetries_; // by register address
    std::map<int, Retry> readRetries_;  // by table start
    std::array<long long, 2> lampStepUs_{};
    bool lampsDark_ = false;
    long long lastPasswordUs_ = 0;         // the last password written
    long long keepAliveServedUntilUs_ = 0; // a keep-alive asked before this went out ahead
    long long nextKeepAliveMs_ = 0;
    long long scheduledPeriodMs_ = 0; // the period nextKeepAliveMs_ follows

    // ---- Guarded by mutex_ ----
    mutable std::mutex mutex_;
    std::deque<std::pair<RequestTicket, LinkRequest>> queue_;
    std::map<RequestTicket, int> queuedTries_; // a queued request tried again: its try
    std::map<RequestTicket, RequestOutcome> outcomes_;
    std::set<RequestTicket> withdrawn_;
    RequestTicket nextTicket_ = 1;
    bool keepAliveDue_ = false;
    bool keepAliveFailed_ = false;
    std::string device_;
    uint64_t reportShown_ = 0; // the last report dismissed on the UI thread
    uint64_t reportsMade_ = 0;
    uint64_t portChanges_ = 0; // openings and closings: a report waited on ends with one

    std::atomic<long long> keepAlivePeriodMs_{0};
    std::function<bool()> waitsEnd_;
    Waker waker_;
};

// The program's one link.
Link &TheLink();

// "awaiting reply", "backing off", ...: a state in words.
const char *LinkStateText(Link::State state);
