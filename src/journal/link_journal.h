// The link journal: what crossed the line, with its time, its bytes and what became of it,
// and running counters. The communication thread, the keep-alive and the port changes
// write it; the status bar, the tool windows and the command-line modes read it.
//
// Bounded: the entries form a ring that drops its oldest. A writer holds a short lock only
// to copy one entry in; readers copy out what they need and never hold it longer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class JournalEvent : uint8_t {
    Request,        // a frame was written (request: the frame)
    Reply,          // a complete reply was decoded (result: the decoder's code)
    TimeOut,        // no complete reply within the time-out (bytes: what came of one)
    WriteError,     // the port took fewer bytes than the frame has
    WriteDropped,   // a parameter write waiting for the line was dropped, never sent (text:
                    // why); request: the frame it would have been, value: the entry
    PortOpened,     // device: the device opened
    PortOpenFailed, // device, text: why it could not be opened and what to do
    PortClosed,     // by the user
    PortLost,       // a read or write failed (text: which): the port is marked closed
    JobEnded,       // a command-line job ended: result its exit status, text its summary
    GaveUp,         // a table read or a parameter write tried for the last time, without a
                    // good answer (text: "not read: no answer after 3 tries"); request: its
                    // frame, value: a write's entry
};

constexpr int JOURNAL_FRAME_MAX = 200;

struct JournalEntry {
    uint64_t seq = 0;     // 1, 2, 3 ... in the order written
    long long timeMs = 0; // the platform's monotonic clock
    JournalEvent event = JournalEvent::Request;
    int result = 0;    // Reply: the decoder's result code (UnpackResult); JobEnded: its status
    int disagrees = 0; // Reply taken all the same: a field that disagreed with the request
                       // (REPLY_BYTE_COUNT_WRONG, ...), 0 when none did
    std::array<unsigned char, 8> request{}; // the request frame (answered, for replies)
    int length = 0;                         // bytes received (Reply, TimeOut)
    std::array<unsigned char, JOURNAL_FRAME_MAX> bytes{};
    double value = 0.0;     // Request of a write: the record's value
    int attempt = 1;        // Request: its try (2 or 3: tried again, where we set the rhythm)
    bool againNext = false; // Reply, TimeOut: no good answer, and the request goes out again
    std::string device;     // port events
    std::string text;       // port failures and job ends, in words
};

struct JournalCounters {
    uint64_t requests = 0;
    uint64_t repliesAccepted = 0; // read replies stored, writes echoed, password accepted
    uint64_t crcErrors = 0;       // bad CRC or incomplete
    uint64_t parityErrors = 0;
    uint64_t foreignSlave = 0;            // reply from another slave address
    uint64_t otherFunction = 0;           // another function, or an unknown exception code
    std::array<uint64_t, 5> exceptions{}; // by exception code 1 to 4 (index 0 unused)
    uint64_t noTable = 0;
    uint64_t disagreeing = 0;    // a byte count or echo not as asked (spoiled, or taken as the
                                 // system takes it)
    uint64_t timeOuts = 0;       // nothing at all came
    uint64_t partialReplies = 0; // some bytes came, never a whole reply
    uint64_t writeErrors = 0;
    uint64_t portsLost = 0;
    uint64_t triedAgain = 0; // requests sent again after no answer or a spoiled one
    uint64_t givenUp = 0;    // table reads and parameter writes given up after their last try
    long long lastLiveReplyMs = -1; // last accepted reply to the live-data read
    long long lastReplyMs = -1;     // last reply of any kind
    long long lastAcceptedMs = -1;  // last accepted reply of any kind (reads, echoes)
    long long openedMs = -1;        // when the port was last opened
    double livePerSecond = 0.0;     // accepted live replies a second, over the last 10 s
    uint64_t liveReplies = 0;
    // Since the port last opened: requests that had no answer at all (or half of one).
    uint64_t timeOutsSinceOpening = 0;
    // Over the last 10 s: the replies that came, those refused or spoiled, and the result
    // most of those had.
    int recentReplies = 0;
    int recentRefused = 0;
    int recentRefusal = 0;
};

// ---- Writing (the system's hooks) ----

void JournalRequest(const unsigned char *frame, double value = 0.0, int attempt = 1);
// request: the request the reply answers; result: the decoder's result code.
// disagrees: a field of a reply taken as the system takes it that did not match the request.
// againNext: the request goes out again (the reply was spoiled).
void JournalReply(const unsigned char *request, const unsigned char *reply, int length, int result,
                  int disagrees = 0, bool againNext = false);
void JournalTimeOut(const unsigned char *request, const unsigned char *partial, int length,
                    bool againNext = false);
void JournalGaveUp(const unsigned char *frame, double value, const std::string &why);
void JournalWriteError(const unsigned char *frame);
void JournalWriteDropped(const unsigned char *frame, double value, const std::string &why);
void JournalPortOpened(const std::string &device);
void JournalPortOpenFailed(const std::string &device, const std::string &why);
void JournalPortClosed(const std::string &device);
void JournalPortLost(const std::string &device, const std::string &why);
void JournalJobEnded(int status, const std::string &summary);

// ---- Reading ----

// The entries written after seq (all that are still kept), oldest first.
std::vector<JournalEntry> JournalSince(uint64_t seq);
// The last count entries, oldest first.
std::vector<JournalEntry> JournalLast(size_t count);
JournalCounters JournalCountersNow();
// The seq of the newest entry (0 before any).
uint64_t JournalNewestSeq();
// The time of the last accepted read reply for a table starting at start, -1 if none.
long long JournalLastReadMs(int start);
// The last read of the table starting at start that came to nothing (no answer, given up):
// when (-1: none) and why ("no answer", "no answer after 3 tries").
struct ReadLoss {
    long long timeMs = -1;
    std::string why;
};
ReadLoss JournalLastReadLost(int start);
// The newest entry of this kind, if the journal still keeps one.
bool JournalLatest(JournalEvent event, JournalEntry *entry);

// Forgets everything (tests, a fresh run).
void JournalReset();
