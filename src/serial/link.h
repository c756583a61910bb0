// The link: the one owner of the line to the controller. It holds the port and the line
// settings, the frame buffers, the receive state, the line-free token and a queue of
// requests, and it lives on the communication thread: only that thread touches the port,
// but for opening and closing it, which the settings panel does while that thread is
// paused.
//
// The register records' flags are how the system asks for reads and writes; the transmit
// step turns them into requests in the system's order. The keep-alive password and the
// tools' requests are queued here. Every request's outcome goes to the link journal, and
// a queued one's back to whoever queued it.
//
// On the wire, in every rhythm: no request starts less than a frame gap (3.5 characters)
// after the last byte sent or received; after an exception or a time-out the same request
// waits at least 100 ms.
#pragma once

#include "modbus/modbus.h"
#include "platform/runtime.h"
#include "serial/line_settings.h"
#include "serial/link_request.h"

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>

class Link {
  public:
    // ---- Flags any thread may read, named as the system names them ----
    std::atomic<int> comConfigure_success_flag{0};    // 1 = port active_comselect is open
    std::atomic<int> active_comselect{1};             // number of the port last opened
    std::atomic<int> hci_commnication_enable_3421{0}; // the controller took the password
    std::atomic<int> com_idle{1};                     // line-free token: 1 = none outstanding
    std::atomic<int> query_enable_flag{0};            // 1 = read requests may be built

    // ---- The steps' own state, named as the system names it: the communication
    // thread's alone (the UI thread's while that thread is paused) ----
    unsigned char modbus_tx_buffer[MODBUS_BUFFER_SIZE] = {}; // the request on the line
    int modbus_tx_frame_byte_num = 0;
    unsigned char modbus_rx_buffer[MODBUS_BUFFER_SIZE] = {}; // the reply being gathered
    int tx_package_flag = 0;      // a request was built in this transmit step
    int tx_package_flag_send = 0; // a single frame (the password) went out
    int sendLedON = 0;            // the transmit step wrote a frame
    int sendLedON_1 = 0;          // a single frame went out in this pass
    int sendLedShineDelay = 0;    // blink phase of the transmit lamp, 0 to 10
    unsigned char receive_buffer[1024] = {};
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

    // Everything back to its start: no port, nothing queued (tests, a fresh run).
    void reset();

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
    // What goes out next from the transmit step, not yet taken.
    struct Next {
        enum class Kind { None, Write, Queued, TableRead, LivePoll } kind = Kind::None;
        DataItem *record = nullptr;
        int table = 0;
        LinkRequest request;
    };
    // The request on the line, and where it came from.
    struct OnLine {
        RequestTicket ticket = 0;
        bool password = false;
        long long sentUs = 0;
        long long gapUs = 0; // the silence kept before it
    };
    // Whether the last request had a complete answer of any kind.
    bool lastAnswered_ = false;

    Next nextRequest();
    void take(const Next &next, double *entered);
    bool heldBack(const LinkRequest &request);
    bool writeFrame(const char *failureText, bool sayFirst, double entered);
    void keepSilence();
    void notePortLost(const std::string &why);
    void markPortLost();
    void forgetLine();
    void finish(int result, bool timedOut);
    void settle(RequestTicket ticket, RequestOutcome outcome);
    void dropQueued(const std::string &why);
    void dropPendingWrites(const std::string &why);
    void collectReplyBytes();
    void endFrame(int length);
    void endFrameOnSilence();
    void timeOutReply();
    void decodeReply();

    LineSettings settings_;
    bool openingPasswordDue_ = false;
    bool nothingToSend_ = false;
    int parityErrorsSeen_ = 0;
    bool replySpoiled_ = false;
    long long lastReplyByteUs_ = 0;
    long long lastLineActivityUs_ = 0; // the last byte sent or received (its end)
    long long learnedGapUs_ = 0;       // a longer silence this controller was found to need
    bool quietAfterOpening_ = false;   // the first request since an opening waits longer
    long long silenceBeforeNextUs() const;
    OnLine onLine_;
    struct Failure {
        LinkRequest request;
        long long atUs = 0;
    };
    std::optional<Failure> lastFailure_;
    long long heldBackUntilUs_ = 0;
    std::array<long long, 2> lampStepUs_{};

    std::mutex mutex_; // guards the queue, the outcomes and the keep-alive flags
    std::deque<std::pair<RequestTicket, LinkRequest>> queue_;
    std::map<RequestTicket, RequestOutcome> outcomes_;
    std::set<RequestTicket> withdrawn_;
    RequestTicket nextTicket_ = 1;
    bool keepAliveDue_ = false;
    bool keepAliveFailed_ = false;
    std::atomic<bool> lostTold_{false};
    bool lampsDark_ = false;
    std::atomic<long long> keepAlivePeriodMs_{0};
    long long nextKeepAliveMs_ = 0;   // the communication thread's
    long long scheduledPeriodMs_ = 0; // the period nextKeepAliveMs_ follows
    void scheduleKeepAlive();
    Waker waker_;
};

// The program's one link.
Link &TheLink();
