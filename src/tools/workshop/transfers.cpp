/*
 * Drives reads of the six parameter tables and batches of register writes through the link's
 * request queue, tracking each request by its ticket. Callers call start() and then poll() again
 * and again until it returns true. poll never blocks: it takes whatever outcomes the link has and
 * checks a time limit counted from start(). TableRead also scans the link journal, so a table read
 * answered for anyone counts for it and its own request is withdrawn. Restarting or destroying
 * either object withdraws its requests still queued.
 */
#include "tools/workshop/transfers.h"

#include "journal/link_journal.h"
#include "platform/runtime.h"
#include "registers/dataitem.h"
#include "serial/link.h"
#include "tools/common/catalogue.h"
#include "tools/link/link_status.h"

#include <utility>

namespace {

// A table read or a write that has had no outcome by then is given up: the link's own
// time-out is up to 2 s a try, 3 tries a request, and a full restore sends some 80 of
// them in turn.
constexpr long long READ_LIMIT_MS = 40000;
constexpr long long WRITE_LIMIT_MS = 120000;

LinkState linkNow() {
    LinkFacts facts;
    facts.nowMs = MonotonicClockMs();
    // Both link flags count only when exactly 1; DescribeLink turns these facts into the state
    // whose text and flags the two callers report.
    facts.port = TheLink().comConfigure_success_flag() == 1 ? PortStatus::Open : PortStatus::Closed;
    facts.passwordAccepted = TheLink().hci_commnication_enable_3421() == 1;
    facts.counters = JournalCountersNow();
    return DescribeLink(facts);
}

} // namespace

// Why may be null when the reason is not wanted.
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

// std::exchange zeroes each ticket as it is withdrawn, so a later cancel, as in the destructor,
// withdraws nothing twice.
void TableRead::cancel() {
    for (Table &t : tables_)
        if (t.ticket)
            TheLink().withdraw(std::exchange(t.ticket, 0));
}

// Cancelling first keeps a restart from leaving the previous run's reads queued.
void TableRead::start(uint64_t since) {
    cancel();
    tables_.clear();
    failure_.clear();
    startedMs_ = MonotonicClockMs();
    // Seen_ is taken before the tables are asked for, so poll catches every reply journalled from
    // here on.
    seen_ = JournalNewestSeq();
    std::vector<JournalEntry> recent = JournalSince(since);
    for (const DataTable &table : parameterTables) {
        // A table is known by the address of its first item, which is the start a read request
        // names.
        Table t{table.items[0].address, table.count};
        for (const JournalEntry &e : recent)
            if (e.event == JournalEvent::Reply && e.result == UNPACK_READ_STORED &&
                FrameView(e.request.data()).address() == t.start)
                t.answered = true; // read already since then
        if (!t.answered)           // (the link tries it again itself if need be)
            t.ticket = TheLink().submit(LinkRequest::read(t.start, t.count));
        // Tables_ keeps the order of parameterTables, so index i is page i + 1 in the failure
        // text.
        tables_.push_back(t);
    }
}

// Counts tables with any outcome, failed ones too; ok() also needs an empty failure.
int TableRead::done() const {
    int n = 0;
    for (const Table &t : tables_)
        n += t.answered;
    return n;
}

bool TableRead::poll() {
    // A read of a table accepted meanwhile (one already on the line at the start, say) is
    // as fresh as ours: ours is not needed any more.
    for (const JournalEntry &e : JournalSince(seen_)) {
        // Advancing seen_ on every entry keeps each reply from being looked at again on the next
        // poll.
        seen_ = e.seq;
        if (e.event != JournalEvent::Reply || e.result != UNPACK_READ_STORED)
            continue;
        for (Table &t : tables_)
            if (!t.answered && FrameView(e.request.data()).address() == t.start) {
                t.answered = true;
                if (t.ticket)
                    TheLink().withdraw(t.ticket);
                t.ticket = 0;
            }
    }
    for (size_t i = 0; i < tables_.size(); ++i) {
        Table &t = tables_[i];
        if (t.answered || !t.ticket)
            continue;
        std::optional<RequestOutcome> outcome = TheLink().takeOutcome(t.ticket);
        if (!outcome)
            continue;
        // Any outcome, failed or not, marks the table answered so it is not taken again.
        t.ticket = 0;
        t.answered = true;
        // Only the first failure is kept, e.g. "table BASIC (2548): no answer".
        if (outcome->reason != OutcomeReason::Accepted && failure_.empty())
            failure_ = std::string("table ") + PageName(static_cast<int>(i) + 1) + " (" +
                       std::to_string(t.start) + "): " + outcome->text;
    }
    // Time runs from start(); 40000 ms is reported as "40 s".
    if (MonotonicClockMs() - startedMs_ > READ_LIMIT_MS && done() < 6 && failure_.empty())
        failure_ = "the controller did not answer every table read within " +
                   std::to_string(READ_LIMIT_MS / 1000) + " s";
    // Ends early on the first failure even while other tables are still out; those requests stay
    // queued until cancel or destruction.
    return done() == 6 || !failure_.empty();
}

std::string WriteOutcome::text() const {
    if (!result)
        return "waiting";
    // For these two reasons the link's own words are shown; every other reason is worded from the
    // reason and the decoder's code.
    if (*result == OutcomeReason::NotSent || *result == OutcomeReason::Lost)
        return why;
    return OutcomeText(*result, code, true);
}

void RegisterWrites::cancel() {
    for (RequestTicket &ticket : tickets_)
        if (ticket)
            TheLink().withdraw(std::exchange(ticket, 0));
}

bool RegisterWrites::sentAlready(size_t i) const {
    // True once an outcome is in, or while the ticket is live but the link no longer holds it
    // waiting, i.e. it is on the line.
    return !outcomes_[i].pending() || (tickets_[i] && !TheLink().waiting(tickets_[i]));
}

void RegisterWrites::start(const std::vector<SavedRegister> &writes) {
    cancel();
    outcomes_.clear();
    tickets_.clear();
    startedMs_ = MonotonicClockMs();
    for (const SavedRegister &w : writes) {
        WriteOutcome outcome;
        outcome.address = w.address;
        outcome.raw = w.raw;
        outcomes_.push_back(outcome);
        // Tickets_ and outcomes_ stay index-aligned: entry i of each is write i.
        tickets_.push_back(TheLink().submit(LinkRequest::write(w.address, w.raw)));
    }
}

int RegisterWrites::done() const {
    int n = 0;
    for (const WriteOutcome &o : outcomes_)
        n += !o.pending();
    return n;
}

bool RegisterWrites::poll() {
    for (size_t i = 0; i < outcomes_.size(); ++i) {
        WriteOutcome &o = outcomes_[i];
        if (!o.pending())
            continue;
        std::optional<RequestOutcome> outcome = TheLink().takeOutcome(tickets_[i]);
        if (!outcome)
            continue;
        // Clearing the ticket keeps cancel from withdrawing a request that has already finished.
        tickets_[i] = 0;
        o.code = outcome->result;
        o.why = outcome->text;
        o.result = outcome->reason;
    }
    // Past the limit every pending write becomes NoAnswer, so poll returns true; their tickets
    // stay until cancel withdraws them.
    if (MonotonicClockMs() - startedMs_ > WRITE_LIMIT_MS)
        for (WriteOutcome &o : outcomes_)
            if (o.pending())
                o.result = OutcomeReason::NoAnswer;
    // An empty batch is finished at once: 0 of 0 done.
    return done() == static_cast<int>(outcomes_.size());
}
