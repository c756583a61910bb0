/*
 * Turns link journal entries into rows for the traffic monitor and into saved text lines.
 * TrafficRowOf picks a direction, hex bytes and a meaning for each event, and marks the row as a
 * problem or as part of the standing live read. Reply meanings combine what the unpack result says
 * with any field that disagreed with the request. CounterFigures shows the journal counters
 * relative to an earlier snapshot.
 */
#include "tools/link/traffic_text.h"

#include "modbus/modbus.h"
#include "platform/runtime.h"
#include "tools/common/wall_clock.h"
#include "tools/link/live_readings.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>

namespace {

// Declared ahead because replyMeaning, defined first, calls it.
std::string replyResultMeaning(const JournalEntry &e);

std::string requestMeaning(const unsigned char *bytes) {
    FrameView frame(bytes);
    // Reads show the start address and register count, writes show the address and value, and
    // anything else shows only its function code.
    if (frame.isRead())
        return "read " + std::to_string(frame.address()) + " ×" + std::to_string(frame.count());
    if (frame.isWrite()) {
        std::string text =
            "write " + std::to_string(frame.address()) + " = " + std::to_string(frame.value());
        return frame.address() == COMMUNICATION_PASSWORD_ADDRESS
                   ? text + " (communication password)"
                   : text;
    }
    return "function " + std::to_string(frame.function());
}

// A field that disagreed with the request, in a reply taken all the same.
std::string disagreement(const JournalEntry &e) {
    // Only called for replies; asked is the request, and its count is the register count the byte
    // count is checked against.
    FrameView reply(e.bytes.data()), asked(e.request.data());
    // The byte count is the reply's third byte; a read of 26 registers expects 52.
    if (e.disagrees == REPLY_BYTE_COUNT_WRONG)
        return " (its byte count says " + std::to_string(e.bytes[2]) + ", not " +
               std::to_string(2 * asked.count()) + "; taken, as the CRC is good)";
    if (e.disagrees == REPLY_ECHO_DIFFERS)
        return " (it echoes " + std::to_string(reply.address()) + " = " +
               std::to_string(reply.value()) + ")";
    if (e.disagrees == UNPACK_BAD_CRC)
        return " (its CRC is wrong or missing; taken all the same)";
    return {};
}

std::string replyMeaning(const JournalEntry &e) {
    return replyResultMeaning(e) + disagreement(e);
}

std::string replyResultMeaning(const JournalEntry &e) {
    switch (e.result) {
    case UNPACK_READ_STORED:
        return "reply accepted";
    case UNPACK_PASSWORD_ACCEPTED:
        return "reply accepted: password taken";
    case UNPACK_WRITE_ECHOED:
        return "reply accepted: write echoed";
    case UNPACK_OTHER_SLAVE:
        return "from slave " + std::to_string(FrameView(e.bytes.data()).slave()) +
               ": not ours, ignored";
    case UNPACK_BAD_CRC: {
        // With fewer bytes than the expected length, a CRC failure is reported as a cut-off reply
        // instead, for example "incomplete reply (7 of 57 bytes)".
        int expected = ExpectedReplyLength(e.request.data(), e.bytes.data(), e.length);
        if (expected > e.length)
            return "incomplete reply (" + std::to_string(e.length) + " of " +
                   std::to_string(expected) + " bytes)";
        return "CRC error";
    }
    case REPLY_BYTE_COUNT_WRONG:
        return "spoiled: its byte count says " + std::to_string(e.bytes[2]) + ", not " +
               std::to_string(2 * FrameView(e.request.data()).count());
    case REPLY_ECHO_DIFFERS:
        return "spoiled: the echo says " + std::to_string(FrameView(e.bytes.data()).address()) +
               " = " + std::to_string(FrameView(e.bytes.data()).value());
    default:
        // Unlisted results, exceptions among them, take the shared wording of UnpackResultText.
        return UnpackResultText(e.result);
    }
}

} // namespace

std::string HexBytes(const unsigned char *bytes, int count) {
    std::string text;
    // Two hex digits and the terminating NUL fit in 3 bytes; {0x01, 0x0A} gives "01 0A", and a
    // count of 0 gives "".
    char two[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        text += (i ? " " : "") + std::string(two);
    }
    return text;
}

std::string ClockTimeOf(long long monotonicMs) {
    // Maps the monotonic time to wall-clock time first, so a row's time of day follows its journal
    // time.
    return WallClockOf(monotonicMs).toString("HH:mm:ss.zzz").toStdString();
}

TrafficRow TrafficRowOf(const JournalEntry &e) {
    TrafficRow row;
    row.seq = e.seq;
    row.timeMs = e.timeMs;
    // No more than JOURNAL_FRAME_MAX bytes are ever shown, whatever length the entry records.
    int length = std::min(e.length, JOURNAL_FRAME_MAX);
    switch (e.event) {
    case JournalEvent::Request:
        row.direction = "→";
        row.bytes = HexBytes(e.request.data(), static_cast<int>(e.request.size()));
        row.meaning = requestMeaning(e.request.data());
        // Only repeats are marked; the first try carries no note.
        if (e.attempt > 1)
            row.meaning += " (try " + std::to_string(e.attempt) + ")";
        // A read request from DATAITEM_OR_ADDRESS counts as the standing read, while its reply
        // counts only when IsLiveReading accepts it.
        row.standingRead = FrameView(e.request.data()).isRead() &&
                           FrameView(e.request.data()).address() == DATAITEM_OR_ADDRESS;
        break;
    case JournalEvent::Reply:
        row.direction = "←";
        row.bytes = HexBytes(e.bytes.data(), length);
        row.meaning = replyMeaning(e) + (e.againNext ? "; tried again" : "");
        // Any result IsAcceptedResult rejects makes the row a problem, including one from another
        // slave.
        row.problem = !IsAcceptedResult(e.result);
        row.standingRead = IsLiveReading(e);
        break;
    case JournalEvent::TimeOut:
        row.direction = "←";
        // A time-out still shows whatever partial bytes came in.
        row.bytes = HexBytes(e.bytes.data(), length);
        row.meaning = length == 0 ? "no answer (time-out)"
                                  : "incomplete answer: " + std::to_string(length) +
                                        " bytes, then nothing (time-out)";
        if (e.againNext)
            row.meaning += "; tried again";
        row.problem = true;
        break;
    case JournalEvent::WriteError:
        row.direction = "→";
        row.bytes = HexBytes(e.request.data(), static_cast<int>(e.request.size()));
        row.meaning = "write to the port failed: " + requestMeaning(e.request.data()) + " not sent";
        row.problem = true;
        break;
    case JournalEvent::WriteDropped:
        row.direction = "→";
        // Dropped writes never reached the port, so the row shows no bytes and takes the reason
        // from the entry's text.
        row.meaning = e.text + ": " + requestMeaning(e.request.data());
        row.problem = true;
        break;
    case JournalEvent::PortOpened:
        // The port's own events leave direction empty, and opened, closed and job-ended rows are
        // never marked as problems.
        row.meaning = "port opened: " + e.device;
        break;
    case JournalEvent::PortClosed:
        row.meaning = "port closed: " + e.device;
        break;
    case JournalEvent::PortOpenFailed:
        row.meaning = "port not opened: " + e.device;
        row.problem = true;
        break;
    case JournalEvent::PortLost:
        row.meaning = "port lost: " + e.device + (e.text.empty() ? "" : " — " + e.text);
        row.problem = true;
        break;
    case JournalEvent::JobEnded:
        row.meaning = "job ended: " + e.text;
        break;
    case JournalEvent::GaveUp:
        row.meaning = e.text + ": " + requestMeaning(e.request.data());
        row.problem = true;
        break;
    }
    return row;
}

std::string TrafficLine(const TrafficRow &row) {
    std::string line = ClockTimeOf(row.timeMs) + "  " +
                       (row.direction.empty() ? " " : row.direction) + "  " + row.meaning;
    if (!row.bytes.empty())
        line += "  [" + row.bytes + "]";
    return line;
}

std::vector<std::pair<std::string, std::string>> CounterFigures(const JournalCounters &now,
                                                                const JournalCounters &since) {
    // A count below its snapshot (now 3, since 10) is shown whole as "3", never as a
    // wrapped-around difference.
    auto count = [](uint64_t a, uint64_t b) { return std::to_string(a >= b ? a - b : a); };
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", now.livePerSecond);
    std::vector<std::pair<std::string, std::string>> figures = {
        {"requests", count(now.requests, since.requests)},
        {"replies accepted", count(now.repliesAccepted, since.repliesAccepted)},
        {"CRC errors", count(now.crcErrors, since.crcErrors)},
        {"parity errors", count(now.parityErrors, since.parityErrors)},
        {"from another slave", count(now.foreignSlave, since.foreignSlave)},
        {"another function", count(now.otherFunction, since.otherFunction)},
    };
    // Only exception codes 1 to 4 are listed, read from exceptions[1] to exceptions[4].
    for (int code = 1; code <= 4; ++code)
        figures.push_back({"exception " + std::to_string(code),
                           count(now.exceptions[code], since.exceptions[code])});
    figures.push_back({"no register table", count(now.noTable, since.noTable)});
    figures.push_back(
        {"byte count or echo not as asked", count(now.disagreeing, since.disagreeing)});
    figures.push_back({"time-outs", count(now.timeOuts, since.timeOuts)});
    figures.push_back({"incomplete", count(now.partialReplies, since.partialReplies)});
    figures.push_back({"port write errors", count(now.writeErrors, since.writeErrors)});
    figures.push_back({"ports lost", count(now.portsLost, since.portsLost)});
    // The rate is the current value, with one decimal, and is not offset by since.
    figures.push_back({"readings/s", rate});
    return figures;
}
