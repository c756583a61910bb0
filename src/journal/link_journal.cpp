/*
 * Keeps one process-wide journal of link traffic, guarded by a mutex. Each request, reply,
 * time-out, give-up, write failure and port event is stamped with the monotonic clock and a
 * sequence number, counted into JournalCounters, and stored in a fixed ring that overwrites its
 * oldest entry. Readers fetch entries by sequence or take a counters snapshot, whose live rate and
 * recent refusals are recomputed over a sliding 10 s window on every append and snapshot. Per
 * start address it also remembers the last accepted read and the last read that came to nothing. A
 * port opening restarts the window; JournalReset empties everything.
 */
#include "journal/link_journal.h"

#include "platform/runtime.h"
#include "protocol/frame_view.h"
#include "protocol/results.h"
#include "registers/dataitem.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace {

constexpr size_t CAPACITY = 4096; // entries kept: a few minutes of fast polling
// Width of the sliding window used for livePerSecond and for the recent reply and refusal counts.
constexpr long long LIVE_WINDOW_MS = 10000;

struct Journal {
    std::mutex mutex;
    // The ring is sized up front, so ring[seq % CAPACITY] is always a valid slot. Sequence 0 is
    // never stored, because the first entry gets 1.
    std::vector<JournalEntry> ring = std::vector<JournalEntry>(CAPACITY);
    uint64_t newest = 0; // seq of the newest entry; entry seq lives at ring[seq % CAPACITY]
    JournalCounters counters;
    std::deque<long long> liveTimes;               // accepted live replies within the window
    std::deque<std::pair<long long, int>> replies; // every reply's time and result, likewise
    long long firstLiveMs = -1;           // the first accepted live reply since the port opened
    std::map<int, long long> lastRead;    // start address -> last accepted read reply
    std::map<int, ReadLoss> lastReadLost; // start address -> last read that came to nothing
};

// Function-local static, built on first use; since C++11 its initialisation is thread-safe.
Journal &journal() {
    static Journal j;
    return j;
}

// Only reads starting at DATAITEM_OR_ADDRESS count as live data; writes and every other read do
// not.
bool isLiveRead(const unsigned char *request) {
    FrameView frame(request);
    return frame.isRead() && frame.address() == DATAITEM_OR_ADDRESS;
}

void copyBytes(JournalEntry &entry, const unsigned char *bytes, int length) {
    // The length is clamped to 0..JOURNAL_FRAME_MAX: a negative length stores nothing and a longer
    // frame is cut. A null pointer keeps the clamped length but copies no bytes.
    entry.length = std::clamp(length, 0, JOURNAL_FRAME_MAX);
    if (bytes && entry.length > 0)
        std::memcpy(entry.bytes.data(), bytes, static_cast<size_t>(entry.length));
}

// Called with the lock held: the readings of the last 10 s, per second.
void updateLiveRate(Journal &j, long long now) {
    // Times at or before now - 10000 drop out, so a reply exactly 10 s old no longer counts.
    while (!j.liveTimes.empty() && j.liveTimes.front() <= now - LIVE_WINDOW_MS)
        j.liveTimes.pop_front();
    // Over the last 10 s, or since the first reading after the opening if that is nearer:
    // the table reads that come first do not count against the rate.
    long long span = LIVE_WINDOW_MS;
    // Example: 20 live readings, the first 4000 ms ago, give a span of 4000 and 5.0 per second.
    // Within the first second the span stays 1000, so one reading shows 1.0 rather than a huge
    // rate. With no live reading since opening, the full 10 s is used.
    if (j.firstLiveMs >= 0)
        span = std::clamp(now - j.firstLiveMs, 1000LL, LIVE_WINDOW_MS);
    j.counters.livePerSecond =
        static_cast<double>(j.liveTimes.size()) * 1000.0 / static_cast<double>(span);
    while (!j.replies.empty() && j.replies.front().first <= now - LIVE_WINDOW_MS)
        j.replies.pop_front();
    // Only refused replies (those IsAcceptedResult rejects) are tallied, per result code.
    std::map<int, int> refusals;
    for (const auto &[time, result] : j.replies)
        if (!IsAcceptedResult(result))
            ++refusals[result];
    j.counters.recentReplies = static_cast<int>(j.replies.size());
    j.counters.recentRefused = 0;
    j.counters.recentRefusal = 0;
    // recentRefusal becomes the most frequent refusal in the window. The map iterates in ascending
    // code order and only a strictly larger count replaces it, so a tie goes to the lowest code;
    // with no refusals it stays 0.
    int most = 0;
    for (const auto &[result, count] : refusals) {
        j.counters.recentRefused += count;
        if (count > most) {
            most = count;
            j.counters.recentRefusal = result;
        }
    }
}

// Called from append with the lock held. Every reply enters the window whatever its result; the
// switch only picks a dedicated counter.
void countReply(Journal &j, const JournalEntry &entry) {
    JournalCounters &c = j.counters;
    c.lastReplyMs = entry.timeMs;
    if (entry.disagrees != 0)
        ++c.disagreeing;
    j.replies.emplace_back(entry.timeMs, entry.result);
    switch (entry.result) {
    case UNPACK_READ_STORED:
        ++c.repliesAccepted;
        c.lastAcceptedMs = entry.timeMs;
        // Keyed by the request's start address, so JournalLastReadMs can answer per register
        // block.
        j.lastRead[FrameView(entry.request.data()).address()] = entry.timeMs;
        if (isLiveRead(entry.request.data())) {
            ++c.liveReplies;
            c.lastLiveReplyMs = entry.timeMs;
            j.liveTimes.push_back(entry.timeMs);
            if (j.firstLiveMs < 0)
                j.firstLiveMs = entry.timeMs;
        }
        break;
    case UNPACK_PASSWORD_ACCEPTED:
    case UNPACK_WRITE_ECHOED:
        ++c.repliesAccepted;
        c.lastAcceptedMs = entry.timeMs;
        break;
    case UNPACK_OTHER_SLAVE:
        ++c.foreignSlave;
        break;
    case UNPACK_OTHER_FUNCTION:
        ++c.otherFunction;
        break;
    case UNPACK_BAD_CRC:
        ++c.crcErrors;
        break;
    case UNPACK_ILLEGAL_FUNCTION:
    case UNPACK_ILLEGAL_ADDRESS:
    case UNPACK_ILLEGAL_VALUE:
    case UNPACK_DEVICE_FAILURE:
        // Indexed by whatever ExceptionCodeOf returns for the result.
        ++c.exceptions[static_cast<size_t>(ExceptionCodeOf(entry.result))];
        break;
    case UNPACK_NO_TABLE:
        ++c.noTable;
        break;
    case REPLY_PARITY_ERROR:
        ++c.parityErrors;
        break;
    case REPLY_BYTE_COUNT_WRONG:
    case REPLY_ECHO_DIFFERS:
        ++c.disagreeing;
        break;
    default:
        break;
    }
}

// Stamps the entry and puts it in the ring, counting it.
void append(JournalEntry entry) {
    // The stamp is taken before the lock, so under contention a higher seq can carry a slightly
    // earlier time.
    entry.timeMs = MonotonicClockMs();
    Journal &j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    // Sequence numbers start at 1 and only restart after JournalReset.
    entry.seq = ++j.newest;
    JournalCounters &c = j.counters;
    switch (entry.event) {
    case JournalEvent::Request:
        ++c.requests;
        // The bool adds 1 for each repeated attempt.
        c.triedAgain += entry.attempt > 1;
        break;
    case JournalEvent::Reply:
        countReply(j, entry);
        break;
    case JournalEvent::TimeOut: {
        // A time-out that brought some bytes counts as a partial reply; one with none is a plain
        // time-out.
        ++(entry.length > 0 ? c.partialReplies : c.timeOuts);
        ++c.timeOutsSinceOpening;
        FrameView request(entry.request.data());
        // A read that will be tried again is not lost yet; only its last attempt records "no
        // answer".
        if (request.isRead() && !entry.againNext)
            j.lastReadLost[request.address()] = {entry.timeMs, "no answer"};
        break;
    }
    case JournalEvent::GaveUp: {
        ++c.givenUp;
        FrameView request(entry.request.data());
        if (request.isRead())
            j.lastReadLost[request.address()] = {entry.timeMs, entry.text};
        break;
    }
    case JournalEvent::WriteError:
        ++c.writeErrors;
        break;
    case JournalEvent::PortOpened:
        c.openedMs = entry.timeMs;
        c.timeOutsSinceOpening = 0;
        // Opening restarts the window so the previous port's rate does not carry over; lifetime
        // counters are kept.
        j.liveTimes.clear();
        j.replies.clear();
        j.firstLiveMs = -1;
        break;
    case JournalEvent::PortLost:
        ++c.portsLost;
        break;
    case JournalEvent::PortOpenFailed:
    case JournalEvent::PortClosed:
    case JournalEvent::JobEnded:
    case JournalEvent::WriteDropped:
        break;
    }
    updateLiveRate(j, entry.timeMs);
    // Overwrites the entry 4096 sequences older, once the ring has filled.
    j.ring[entry.seq % CAPACITY] = std::move(entry);
}

// Copies the full request array size from request, so a non-null caller buffer must hold at least
// that many bytes.
JournalEntry withRequest(JournalEvent event, const unsigned char *request) {
    JournalEntry entry;
    entry.event = event;
    if (request)
        std::memcpy(entry.request.data(), request, entry.request.size());
    return entry;
}

JournalEntry portEvent(JournalEvent event, const std::string &device,
                       const std::string &text = {}) {
    JournalEntry entry;
    entry.event = event;
    entry.device = device;
    entry.text = text;
    return entry;
}

} // namespace

void JournalRequest(const unsigned char *frame, double value, int attempt) {
    JournalEntry entry = withRequest(JournalEvent::Request, frame);
    entry.value = value;
    entry.attempt = attempt;
    append(std::move(entry));
}

void JournalReply(const unsigned char *request, const unsigned char *reply, int length, int result,
                  int disagrees, bool againNext) {
    JournalEntry entry = withRequest(JournalEvent::Reply, request);
    entry.result = result;
    entry.disagrees = disagrees;
    entry.againNext = againNext;
    copyBytes(entry, reply, length);
    append(std::move(entry));
}

void JournalTimeOut(const unsigned char *request, const unsigned char *partial, int length,
                    bool againNext) {
    JournalEntry entry = withRequest(JournalEvent::TimeOut, request);
    entry.againNext = againNext;
    copyBytes(entry, partial, length);
    append(std::move(entry));
}

void JournalGaveUp(const unsigned char *frame, double value, const std::string &why) {
    JournalEntry entry = withRequest(JournalEvent::GaveUp, frame);
    entry.value = value;
    entry.text = why;
    append(std::move(entry));
}

void JournalWriteError(const unsigned char *frame) {
    append(withRequest(JournalEvent::WriteError, frame));
}

void JournalWriteDropped(const unsigned char *frame, double value, const std::string &why) {
    JournalEntry entry = withRequest(JournalEvent::WriteDropped, frame);
    entry.value = value;
    entry.text = why;
    append(std::move(entry));
}

void JournalPortOpened(const std::string &device) {
    append(portEvent(JournalEvent::PortOpened, device));
}
void JournalPortOpenFailed(const std::string &device, const std::string &why) {
    append(portEvent(JournalEvent::PortOpenFailed, device, why));
}
void JournalPortClosed(const std::string &device) {
    append(portEvent(JournalEvent::PortClosed, device));
}
void JournalPortLost(const std::string &device, const std::string &why) {
    append(portEvent(JournalEvent::PortLost, device, why));
}
// For a job's end, result holds the job's status rather than a reply result.
void JournalJobEnded(int status, const std::string &summary) {
    JournalEntry entry;
    entry.event = JournalEvent::JobEnded;
    entry.result = status;
    entry.text = summary;
    append(std::move(entry));
}

std::vector<JournalEntry> JournalSince(uint64_t seq) {
    Journal &j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    // Oldest sequence still held: a newest of 5000 gives 905; before the ring fills it is 1.
    uint64_t oldest = j.newest >= CAPACITY ? j.newest - CAPACITY + 1 : 1;
    std::vector<JournalEntry> entries;
    // Passing 0 returns everything retained. A seq older than the ring starts at the oldest entry
    // kept, so a slow reader skips the overwritten ones.
    for (uint64_t s = std::max(seq + 1, oldest); s <= j.newest; ++s)
        entries.push_back(j.ring[s % CAPACITY]);
    return entries;
}

std::vector<JournalEntry> JournalLast(size_t count) {
    // The newest seq is read under its own lock, so an entry appended before JournalSince runs can
    // make the result one longer than count.
    uint64_t newest = JournalNewestSeq();
    return JournalSince(newest > count ? newest - count : 0);
}

JournalCounters JournalCountersNow() {
    Journal &j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    // Recomputed against now, so the window ages even when nothing is being appended.
    updateLiveRate(j, MonotonicClockMs());
    return j.counters;
}

uint64_t JournalNewestSeq() {
    Journal &j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    return j.newest;
}

long long JournalLastReadMs(int start) {
    Journal &j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    auto it = j.lastRead.find(start);
    return it == j.lastRead.end() ? -1 : it->second;
}

ReadLoss JournalLastReadLost(int start) {
    Journal &j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    auto it = j.lastReadLost.find(start);
    return it == j.lastReadLost.end() ? ReadLoss{} : it->second;
}

bool JournalLatest(JournalEvent event, JournalEntry *entry) {
    Journal &j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    uint64_t oldest = j.newest >= CAPACITY ? j.newest - CAPACITY + 1 : 1;
    // Walks from the newest backwards; s > 0 covers an empty journal. With no match, false is
    // returned and *entry is left untouched.
    for (uint64_t s = j.newest; s >= oldest && s > 0; --s)
        if (j.ring[s % CAPACITY].event == event) {
            *entry = j.ring[s % CAPACITY];
            return true;
        }
    return false;
}

void JournalReset() {
    Journal &j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.newest = 0;
    j.counters = JournalCounters{};
    j.liveTimes.clear();
    j.replies.clear();
    j.firstLiveMs = -1;
    j.lastRead.clear();
    j.lastReadLost.clear();
    // Slots are cleared too, so no stale entry remains once seq restarts at 1.
    for (auto &entry : j.ring)
        entry = JournalEntry{};
}
