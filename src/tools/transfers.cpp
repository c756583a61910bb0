/*
 * Follows parameter table reads and register writes through the link journal instead of waiting on
 * them. TableRead::start keeps the tables that already have an accepted read after the given
 * journal entry and raises readFlag on the first item of each other table; each poll then reads
 * the journal from where it stopped, matching function-3 entries to tables by start address.
 * RegisterWrites::start sets each item's value and then its writeFlag, and poll matches function-6
 * entries by address to sort each write's outcome. Both give up after a time limit, so poll always
 * returns true in the end.
 */
#include "tools/transfers.h"

#include "journal/link_journal.h"
#include "modbus/link.h"
#include "modbus/modbus.h"
#include "platform/runtime.h"
#include "registers/dataitem.h"
#include "tools/catalogue.h"
#include "tools/link_status.h"

namespace {

// A table read or a write that has had no outcome by then is given up: the engine's own
// time-out is 2 s a request, and a full restore sends some 80 of them in turn.
constexpr long long READ_LIMIT_MS = 30000;
constexpr long long WRITE_LIMIT_MS = 120000;

// Indexed by a table's position in tables_, which follows parameterTables; the six names go with
// the six tables poll waits for.
const char *pageNames[] = {"BASIC", "TEMP", "FUNC", "THROTTLE", "MOTOR", "DEBUG"};

// The register address from request bytes 2 and 3, high byte first, as in a Modbus request whose
// byte 1 is the function code: bytes 0x09 and 0xF4 give 2548.
int startOf(const JournalEntry &e) {
    return e.request[2] << 8 | e.request[3];
}

// A reply or a time-out ends a request; a request, a port loss or a write error does not.
bool isOutcome(const JournalEntry &e) {
    return e.event == JournalEvent::Reply || e.event == JournalEvent::TimeOut;
}

// "illegal data value" from "exception 3: illegal data value".
std::string meaning(int result) {
    std::string text = UnpackResultText(result);
    auto colon = text.find(": ");
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

} // namespace

namespace {

// A snapshot taken at each call: the port counts as open, and the password as accepted, only when
// its flag is exactly 1.
LinkState linkNow() {
    LinkFacts facts;
    facts.nowMs = MonotonicClockMs();
    facts.port = comConfigure_success_flag == 1 ? PortStatus::Open : PortStatus::Closed;
    facts.passwordAccepted = hci_commnication_enable_3421 == 1;
    facts.counters = JournalCountersNow();
    return DescribeLink(facts);
}

} // namespace

// why may be null; the text is then dropped and only the answer is returned.
bool ControllerAnswers(std::string *why) {
    LinkState state = linkNow();
    if (why)
        *why = state.text;
    return state.answering;
}

bool LiveReadingsComing(std::string *why) {
    LinkState state = linkNow();
    if (why)
        *why = state.text;
    return state.live;
}

void TableRead::start(uint64_t since) {
    tables_.clear();
    failure_.clear();
    since_ = since;
    startedMs_ = MonotonicClockMs();
    // A table is known by its first item's address, which is the start address its read request
    // carries.
    for (const DataTable &table : parameterTables)
        tables_.push_back({table.items[0].address});
    // With since_ set to the caller's entry, this poll finds the reads already answered; the
    // failures it finds are dropped at once, so only tables asked again can fail.
    poll(); // what was read already
    failure_.clear();
    // Tables answered but refused, or with no answer yet, are reset to unasked and flagged again;
    // only accepted reads are kept.
    for (size_t i = 0; i < tables_.size(); ++i) {
        Table &t = tables_[i];
        if (t.answered && t.accepted)
            continue;
        t = Table{t.start};
        parameterTables[i].items[0].readFlag = 1;
    }
}

// Counts tables with any outcome, accepted or not, so done() can reach 6 while ok() is false.
int TableRead::done() const {
    int n = 0;
    for (const Table &t : tables_)
        n += t.answered;
    return n;
}

bool TableRead::poll() {
    for (const JournalEntry &e : JournalSince(since_)) {
        // since_ follows the last entry seen and is what the next poll passes to JournalSince.
        since_ = e.seq;
        // Only the first failure is kept; a port loss sets failure_ but entries after it are still
        // matched.
        if (e.event == JournalEvent::PortLost && failure_.empty())
            failure_ = "the port was lost";
        if (e.request[1] != 3)
            continue;
        for (size_t i = 0; i < tables_.size(); ++i) {
            Table &t = tables_[i];
            // Once answered, a table ignores later entries with its start address, so the first
            // outcome stands.
            if (t.start != startOf(e) || t.answered)
                continue;
            bool accepted = e.event == JournalEvent::Reply && e.result == UNPACK_READ_STORED;
            if (e.event == JournalEvent::Request) {
                t.asked = true;
            } else if ((t.asked && isOutcome(e)) || accepted) {
                // A table read accepted now is fresh even if it was asked before start():
                // storing it clears the flag start() raised, so it is not asked again.
                t.answered = true;
                t.accepted = accepted;
                // For example "table TEMP (start): no answer", with i naming the page and t.start
                // its address.
                if (!accepted && failure_.empty())
                    failure_ = std::string("table ") + pageNames[i] + " (" +
                               std::to_string(t.start) + "): " +
                               (e.event == JournalEvent::TimeOut ? "no answer"
                                                                 : UnpackResultText(e.result));
            }
        }
    }
    // After 30 s (READ_LIMIT_MS / 1000 = 30) with fewer than six tables answered, the read fails,
    // and poll returns true from then on.
    if (MonotonicClockMs() - startedMs_ > READ_LIMIT_MS && done() < 6 && failure_.empty())
        failure_ = "the controller did not answer every table read within " +
                   std::to_string(READ_LIMIT_MS / 1000) + " s";
    return done() == 6 || !failure_.empty();
}

std::string WriteOutcome::text() const {
    switch (result) {
    case WriteResult::Pending:
        return "waiting";
    case WriteResult::Written:
        return "written";
    case WriteResult::Refused:
        return "refused by the controller (" + meaning(code) + ")";
    case WriteResult::Spoiled:
        return "the answer was spoiled (" + meaning(code) + ")";
    case WriteResult::NoAnswer:
        return "no answer";
    case WriteResult::Lost:
        return "not sent: the port was lost";
    }
    // Reached only for a value outside the enumerators, as the switch covers every one.
    return {};
}

void RegisterWrites::start(const std::vector<SavedRegister> &writes) {
    outcomes_.clear();
    // One flag per write, kept beside outcomes_ by index: set when that write's request is seen in
    // the journal.
    sent_.assign(writes.size(), false);
    // Only journal entries newer than now count, so earlier traffic to the same address is not
    // taken as this write's outcome.
    since_ = JournalNewestSeq();
    startedMs_ = MonotonicClockMs();
    for (const SavedRegister &w : writes) {
        outcomes_.push_back({w.address, w.raw});
        RegisterInfo info;
        // A write whose address is not a parameter raises no flag; it stays Pending until the
        // write limit turns it into NoAnswer.
        if (!FindParameter(w.address, &info))
            continue;
        info.item->value = w.raw; // value first, then the flag, as an "OK" does
        info.item->writeFlag = 1;
    }
}

// Counts writes with any outcome, written or failed.
int RegisterWrites::done() const {
    int n = 0;
    for (const WriteOutcome &o : outcomes_)
        n += o.result != WriteResult::Pending;
    return n;
}

bool RegisterWrites::poll() {
    for (const JournalEntry &e : JournalSince(since_)) {
        since_ = e.seq;
        for (size_t i = 0; i < outcomes_.size(); ++i) {
            WriteOutcome &o = outcomes_[i];
            if (o.result != WriteResult::Pending)
                continue;
            // A port loss marks only writes already sent as Lost; unsent ones stay pending.
            if (e.event == JournalEvent::PortLost && sent_[i]) {
                o.result = WriteResult::Lost;
                continue;
            }
            // Two writes to one address both take the same entries, so they share an outcome.
            if (e.request[1] != 6 || startOf(e) != o.address)
                continue;
            if (e.event == JournalEvent::Request) {
                sent_[i] = true;
            } else if (e.event == JournalEvent::WriteError) {
                o.result = WriteResult::Lost;
            } else if (sent_[i] && e.event == JournalEvent::TimeOut) {
                o.result = WriteResult::NoAnswer;
            } else if (sent_[i] && e.event == JournalEvent::Reply) {
                o.code = e.result;
                // UNPACK_WRITE_ECHOED is Written; a code from -5 to -8, such as -6, is Refused;
                // any other code is Spoiled, and code keeps it for text().
                o.result = e.result == UNPACK_WRITE_ECHOED    ? WriteResult::Written
                           : e.result <= -5 && e.result >= -8 ? WriteResult::Refused
                                                              : WriteResult::Spoiled;
            }
        }
    }
    // After 120 s every write still pending becomes NoAnswer, which ends the polling.
    if (MonotonicClockMs() - startedMs_ > WRITE_LIMIT_MS)
        for (WriteOutcome &o : outcomes_)
            if (o.result == WriteResult::Pending)
                o.result = WriteResult::NoAnswer;
    // True once each write has an outcome; with no writes it is true at the first call, 0 being 0.
    return done() == static_cast<int>(outcomes_.size());
}
