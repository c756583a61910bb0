/*
 * Turns link facts, fault words and journal entries into the short texts the status bar shows.
 * DescribeLink checks the port, the password, live replies and other accepted answers in that
 * order, and the first case that applies gives the text. FaultSummary and FirstFaultRow walk the
 * fault rows from 1 to FAULT_ROW_COUNT. WriteReport::update reads the journal entries after seen_
 * and keeps one text about the newest parameter write, pairing a later Reply or TimeOut with it by
 * its request bytes. pending counts the records flagged for writing, loading the catalogue on its
 * first call.
 */
#include "tools/link_status.h"

#include "protocol/frame_view.h"
#include "protocol/results.h"
#include "registers/scaling.h"
#include "tools/catalogue.h"
#include "ui/fault_list.h"

#include <cmath>
#include <cstdio>

namespace {

// Rounds to the nearest second: 1499 ms gives "1 s" and 1500 ms gives "2 s".
std::string seconds(long long ms) {
    return std::to_string((ms + 500) / 1000) + " s";
}

std::string rate(double perSecond) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", perSecond);
    return text;
}

// Reads the address field of the request frame bytes; wordOf below reads the value field of the
// same frame.
int addressOf(const JournalEntry &e) {
    return FrameView(e.request.data()).address();
}
int wordOf(const JournalEntry &e) {
    return FrameView(e.request.data()).value();
}

// A write to the password address is not a parameter write, so logging in never shows as one.
bool isParameterWrite(const JournalEntry &e) {
    return e.event == JournalEvent::Request && FrameView(e.request.data()).isWrite() &&
           addressOf(e) != COMMUNICATION_PASSWORD_ADDRESS;
}

// An outcome belongs to a write only if it carries the same request bytes, so an answer to a write
// of another value to the same address does not match.
bool answers(const JournalEntry &outcome, const JournalEntry &write) {
    return outcome.request == write.request &&
           (outcome.event == JournalEvent::Reply || outcome.event == JournalEvent::TimeOut);
}

// The outcome of an answered write, named by its parameter.
std::string describeOutcome(const JournalEntry &write, const JournalEntry &outcome) {
    // For an address the catalogue does not know, the label becomes "register N" and item is null,
    // and the null item later picks the plain-word text.
    RegisterInfo info;
    if (!FindParameter(addressOf(write), &info)) {
        info.label = "register " + std::to_string(addressOf(write));
        info.item = nullptr;
    }
    const std::string &name = info.label;
    if (outcome.event == JournalEvent::TimeOut)
        return name + ": no answer";
    // The order matters: a time-out is tested first, then an exception result, and any other
    // result that is not an echo counts as spoiled. Only an echoed write reaches the value checks.
    if (IsExceptionResult(outcome.result))
        return name + ": refused by the controller (" + ResultMeaning(outcome.result) + ")";
    if (outcome.result != UNPACK_WRITE_ECHOED)
        return name + ": the answer was spoiled (" + ResultMeaning(outcome.result) + ")";
    if (!info.item)
        return name + " = " + std::to_string(wordOf(write)) + " written";
    double entered = write.value;
    // The value is truncated towards zero, and the range accepts both signed and unsigned 16-bit
    // values. A NaN fails the negated test, and so does an entry such as 70000, which gets "does
    // not fit a register".
    double whole = std::trunc(entered);
    if (!(whole >= -32768 && whole <= 65535))
        return name + ": " + ShortNumber(info.display(entered)) +
               " does not fit a register, sent " + std::to_string(wordOf(write));
    // What the controller holds now, as a read would show it.
    double sent = static_cast<int16_t>(wordOf(write));
    // The word is taken back as signed 16 bits, so an entered 65535 compares as -1. When the two
    // print differently at short precision, the text reports what was sent in place of what was
    // entered.
    if (ShortNumber(info.display(entered)) != ShortNumber(info.display(sent)))
        return name + ": " + ShortNumber(info.display(entered)) + " sent as " +
               ShortNumber(info.display(sent));
    return name + " = " + info.displayText(sent) + " written";
}

} // namespace

// Only a fresh live reading gives true as the second value. Both "Live" cases set the third.
LinkState DescribeLink(const LinkFacts &f) {
    const JournalCounters &c = f.counters;
    switch (f.port) {
    case PortStatus::Closed:
        return {"Port closed", false};
    case PortStatus::Lost:
        return {"Port lost — waiting for the adapter to return", false};
    case PortStatus::Reopening:
        return {"Adapter back — opening the port again", false};
    case PortStatus::Open:
        break;
    }
    if (!f.passwordAccepted)
        return {"Waiting for the controller to accept the password", false};
    // A reply counts only if its time is not negative and not older than the last opening, so a
    // reply from before a reconnect is ignored.
    bool liveSinceOpening = c.lastLiveReplyMs >= 0 && c.lastLiveReplyMs >= c.openedMs;
    if (liveSinceOpening && f.nowMs - c.lastLiveReplyMs <= LIVE_STALE_AFTER_MS)
        return {"Live — " + rate(c.livePerSecond) + " readings/s", true, true};
    // The parameter tables go first: the controller answers, the live block waits its turn.
    bool answered = c.lastAcceptedMs >= 0 && c.lastAcceptedMs >= c.openedMs;
    if (answered && f.nowMs - c.lastAcceptedMs <= LIVE_STALE_AFTER_MS)
        return {"Live — reading the parameter tables", false, true};
    // Silence is counted from the last live reply since opening, or else from the opening, with a
    // negative opening time taken as 0. For example, opened at 10000 ms and now at 14600 ms gives
    // "5 s".
    long long since = liveSinceOpening ? c.lastLiveReplyMs : std::max(c.openedMs, 0LL);
    std::string silent = seconds(f.nowMs - since);
    // A nonzero lastRefusal changes the text to "No valid answer" and adds that result's meaning.
    if (f.lastRefusal != 0)
        return {"No valid answer for " + silent + " — " + UnpackResultText(f.lastRefusal), false};
    return {"No answer for " + silent, false};
}

std::string PortText(const std::string &device, const std::string &description, bool demo) {
    if (demo)
        return "simulator (demo)";
    if (device.empty())
        return "no port";
    return description.empty() ? device : device + " — " + description;
}

// Reserved rows are named by number and text. Two lit rows give "2 faults: a, b", the form the
// recorder takes apart.
std::string FaultSummary(const int words[FAULT_WORD_COUNT]) {
    std::vector<std::string> names;
    for (int row = 1; row <= FAULT_ROW_COUNT; ++row) {
        if (!FaultRowLit(words, row))
            continue;
        const FaultRow &fault = FaultListRow(row);
        names.push_back(fault.reserved ? "row " + std::to_string(row) + " (" + fault.text + ")"
                                       : std::string(fault.text));
    }
    if (names.empty())
        return "no faults";
    std::string summary =
        std::to_string(names.size()) + (names.size() == 1 ? " fault: " : " faults: ");
    for (size_t i = 0; i < names.size(); ++i)
        summary += (i ? ", " : "") + names[i];
    return summary;
}

// Returns 0 when no row is lit, since rows are counted from 1.
int FirstFaultRow(const int words[FAULT_WORD_COUNT]) {
    for (int row = 1; row <= FAULT_ROW_COUNT; ++row)
        if (FaultRowLit(words, row))
            return row;
    return 0;
}

// Copies the current live fault words from the dataItemOR records, truncated to int.
void FaultWordsNow(int words[FAULT_WORD_COUNT]) {
    for (int i = 0; i < FAULT_WORD_COUNT; ++i)
        words[i] = TruncatedInt(dataItemOR[LIVE_FAULT_WORD_1 + i].value);
}

namespace {
std::string nameOf(const JournalEntry &write) {
    RegisterInfo info;
    return FindParameter(addressOf(write), &info) ? info.label
                                                  : "register " + std::to_string(addressOf(write));
}
} // namespace

// Only the newest write is followed, and a new one replaces one still awaiting its answer. A
// WriteError entry is tested as if it were a request, so the same filter applies to it. A port
// loss while awaiting ends the wait, and an answer that does not match is ignored.
void WriteReport::update() {
    for (const JournalEntry &e : JournalSince(seen_)) {
        seen_ = e.seq;
        JournalEntry asWrite = e;
        asWrite.event = JournalEvent::Request;
        if (isParameterWrite(e)) {
            write_ = e;
            awaiting_ = true;
            text_ = nameOf(e) + ": sent, waiting for the answer";
        } else if (e.event == JournalEvent::WriteError && isParameterWrite(asWrite)) {
            text_ = nameOf(e) + ": not sent, the port was lost";
            awaiting_ = false;
        } else if (awaiting_ && answers(e, write_)) {
            text_ = describeOutcome(write_, e);
            awaiting_ = false;
        } else if (awaiting_ && e.event == JournalEvent::PortLost) {
            text_ = nameOf(write_) + ": no answer, the port was lost";
            awaiting_ = false;
        }
    }
}

// Counts the records whose writeFlag is 1, in catalogue order, and names only the first. Returns
// an empty string when there are none.
std::string WriteReport::pending(bool portOpen) {
    int count = 0;
    std::string first;
    if (catalogue_.empty())
        catalogue_ = ParameterCatalogue();
    for (const RegisterInfo &info : catalogue_) {
        if (info.item->writeFlag != 1)
            continue;
        if (count++ == 0)
            first = info.label + " = " + info.displayText(info.item->value);
    }
    if (count == 0)
        return {};
    std::string what = portOpen ? "the controller" : "the port to open";
    return std::to_string(count) + (count == 1 ? " write waits for " : " writes wait for ") + what +
           ": " + first;
}
