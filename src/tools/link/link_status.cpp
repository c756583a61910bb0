/*
 * Turns link facts into status-bar wording with no Qt in between. DescribeLink walks from the
 * port's state through the password, fresh live replies, any fresh answer, and refusals, and
 * returns the first text that fits with its live and answering flags. The fault helpers read the
 * three fault words. WriteReport follows the write tracker's events into one line about the last
 * write or the writes still waiting.
 */
#include "tools/link/link_status.h"

#include "protocol/frame_view.h"
#include "protocol/results.h"
#include "registers/scaling.h"
#include "serial/fast_live_data.h"
#include "tools/common/catalogue.h"
#include "tools/common/words.h"
#include "ui/fault_list.h"

#include <cmath>
#include <cstdio>

namespace {

std::string seconds(long long ms) {
    // Rounded to the nearest second: 1,499 ms gives "1 s", and 1,500 ms gives "2 s".
    return std::to_string((ms + 500) / 1000) + " s";
}

// " · 1 in 3 replies refused: exception 2" when some of the last 10 s were.
std::string refusedShare(const JournalCounters &c) {
    if (c.recentRefused == 0 || c.recentReplies == 0)
        return {};
    // Replies over refusals, rounded: 10 replies with 3 refused gives (10 + 1) / 3 = 3, "1 in 3
    // replies", while refusals as many as the replies give 1, "every reply". Only the result text
    // before its first colon is kept.
    int oneIn = (c.recentReplies + c.recentRefused / 2) / c.recentRefused;
    std::string what = UnpackResultText(c.recentRefusal);
    what = what.substr(0, what.find(':'));
    std::string share = oneIn <= 1 ? "every reply" : "1 in " + std::to_string(oneIn) + " replies";
    return " · " + share + (IsExceptionResult(c.recentRefusal) ? " refused: " : " spoiled: ") +
           what;
}

std::string rate(double perSecond) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", perSecond);
    return text;
}

// What became of a write, named by its parameter.
std::string describe(const WriteEvent &w) {
    RegisterInfo info;
    bool known = FindParameter(w.address, &info);
    std::string name = known ? info.label : "register " + std::to_string(w.address);
    std::string afterTries = w.tries > 1 ? " after " + std::to_string(w.tries) + " tries" : "";
    // Every state but Written returns here; Written falls through to the value check below.
    switch (w.state) {
    case WriteState::Sent:
        return name + ": sent, waiting for the answer";
    case WriteState::NotSent:
        return name + ": not sent, " + w.why;
    case WriteState::NoAnswer:
        if (!afterTries.empty())
            return name + ": not written: no answer" + afterTries;
        return name + ": no answer" + (w.why.empty() ? "" : ", " + w.why);
    case WriteState::Refused:
        return name + ": refused by the controller (" + w.why + ")";
    case WriteState::Spoiled:
        return name + ": the answer was spoiled (" + w.why + ")" + afterTries;
    case WriteState::Written:
        break;
    }
    if (!known)
        return name + " = " + std::to_string(w.word) + " written";
    // What the controller holds now, as a read would show it.
    double sent = static_cast<int16_t>(w.word);
    if (ShortNumber(info.display(w.entered)) != ShortNumber(info.display(sent)))
        return name + ": " + ShortNumber(info.display(w.entered)) + " sent as " +
               ShortNumber(info.display(sent));
    return name + " = " + info.displayText(sent) + " written";
}

} // namespace

// The first rule that fits wins: a port that is not open, then a password not yet accepted, then
// fresh live readings, then any other fresh accepted reply, then silence. A negative time means
// never; max with 0 keeps the silence from being timed from below zero.
LinkState DescribeLink(const LinkFacts &f) {
    const JournalCounters &c = f.counters;
    switch (f.port) {
    case PortStatus::Closed:
        return {"Port closed", false};
    case PortStatus::Lost:
        return {f.networkPort ? "Port lost — waiting for the server to return"
                              : "Port lost — waiting for the adapter to return",
                false};
    case PortStatus::Reopening:
        return {f.networkPort ? "Server back — opening the port again"
                              : "Adapter back — opening the port again",
                false};
    case PortStatus::Open:
        break;
    }
    // How many requests went unanswered since the opening, when any did.
    std::string unanswered =
        c.timeOutsSinceOpening == 0 ? "" : " · " + Plural(c.timeOutsSinceOpening, "time-out");
    if (!f.passwordAccepted) {
        if (c.timeOutsSinceOpening == 0)
            return {"Waiting for the controller to accept the password", false};
        return {"No answer for " + seconds(f.nowMs - std::max(c.openedMs, 0LL)) + unanswered,
                false};
    }
    // Only replies at or after the latest opening count, so readings from an earlier opening
    // cannot make a reopened port look live. Example: at 10,000 ms with the last live reply at
    // 8,000 ms, 2,000 ≤ 2,500, so the text is "Live".
    bool liveSinceOpening = c.lastLiveReplyMs >= 0 && c.lastLiveReplyMs >= c.openedMs;
    if (liveSinceOpening && f.nowMs - c.lastLiveReplyMs <= LIVE_STALE_AFTER_MS)
        return {"Live — " + rate(c.livePerSecond) + " readings/s" + refusedShare(c), true, true};
    // The parameter tables go first: the controller answers, the live block waits its turn.
    bool answered = c.lastAcceptedMs >= 0 && c.lastAcceptedMs >= c.openedMs;
    if (answered && f.nowMs - c.lastAcceptedMs <= LIVE_STALE_AFTER_MS)
        return {"Live — reading the parameter tables", false, true};
    long long since = liveSinceOpening ? c.lastLiveReplyMs : std::max(c.openedMs, 0LL);
    std::string silent = seconds(f.nowMs - since);
    if (f.lastRefusal != 0)
        return {"No valid answer for " + silent + " — " + UnpackResultText(f.lastRefusal), false};
    return {"No answer for " + silent + unanswered, false};
}

std::string PortText(const std::string &device, const std::string &description, bool demo) {
    // The demo text wins even when a device is named.
    if (demo)
        return "simulator (demo)";
    if (device.empty())
        return "no port";
    return description.empty() ? device : device + " — " + description;
}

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

int FirstFaultRow(const int words[FAULT_WORD_COUNT]) {
    for (int row = 1; row <= FAULT_ROW_COUNT; ++row)
        if (FaultRowLit(words, row))
            return row;
    // 0 can mean none because rows count from 1.
    return 0;
}

void FaultWordsNow(int words[FAULT_WORD_COUNT]) {
    for (int i = 0; i < FAULT_WORD_COUNT; ++i)
        words[i] = TruncatedInt(dataItemOR[LIVE_FAULT_WORD_1 + i].value);
}

// Events come in journal order and each overwrites text_, so the last one wins. Writes dropped as
// the port went are gathered instead, and when a batch has any, their single line replaces the
// rest, with the reason of the last one dropped.
void WriteReport::update() {
    std::vector<std::string> dropped;
    for (const WriteEvent &w : tracker_.update()) {
        if (w.state == WriteState::NotSent) {
            // Writes dropped as the port went: each named, in one line.
            RegisterInfo info;
            dropped.push_back(FindParameter(w.address, &info)
                                  ? info.label + " = " + info.displayText(w.entered)
                                  : "register " + std::to_string(w.address));
            droppedWhy_ = w.why;
            continue;
        }
        text_ = describe(w);
    }
    if (dropped.empty())
        return;
    text_ = "not sent: " + droppedWhy_ + " — ";
    for (size_t i = 0; i < dropped.size(); ++i)
        text_ += (i ? ", " : "") + dropped[i];
}

std::string WriteReport::pending(bool portOpen) {
    int count = 0;
    std::string first;
    // The catalogue is fetched on the first call and kept. Every item with writeFlag 1 is counted,
    // but only the first is named with its value.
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
    // Only a write pressed before any port was opened waits for one (once a port has been
    // open, a write pressed without it is refused instead).
    std::string what = portOpen ? "the controller" : "a port to be opened (COMMUNICATION)";
    return PluralWithVerb(static_cast<size_t>(count), "write", "waits") + " for " + what + ": " +
           first;
}

std::string ReplyTimeoutText(const Link &link) {
    // Microseconds are rounded to milliseconds: 104,600 µs gives 105 ms.
    long long ms = (link.replyTimeoutUs() + 500) / 1000;
    return std::to_string(ms) + " ms" +
           (LinkRecovers() ? " (fitted to the line)" : " (the system's)");
}
