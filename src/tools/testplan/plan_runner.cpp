/*
 * Drives a TestPlan one step at a time from repeated poll() calls and fills a TestRecord as it
 * goes. Each step is begun once (beginStep resets the per-step state and, for a write, starts a
 * RegisterWrites), then pollStep runs on each poll until endStep gives the step its verdict. Live
 * steps read only journal entries newer than those present at the step's start and pass each to
 * judgeLive, judgeFaults or judgeHall. When the steps end, one does not pass or the run is
 * aborted, the phase moves to the safe state (or first waits for a lost port), and finish stamps
 * the end.
 */
#include "tools/testplan/plan_runner.h"

#include "platform/runtime.h"
#include "registers/live_records.h"
#include "serial/link.h"
#include "tools/link/live_readings.h"
#include "ui/fault_list.h"

#include <algorithm>
#include <numeric>

namespace {

// How long a step that needs live readings waits for one before it fails.
constexpr long long NO_READING_MS = 5000;
// How long an aborted run waits for a lost port to return to make the unit safe.
constexpr long long PORT_RETURN_MS = 60000;

std::string valueText(const RegisterInfo &info, double value) {
    std::string text = ShortNumber(value);
    return info.unit.empty() ? text : text + " " + info.unit;
}

const char *statisticName(Statistic s) {
    switch (s) {
    case Statistic::Mean:
        return "mean";
    case Statistic::Min:
        return "min";
    case Statistic::Max:
        return "max";
    case Statistic::Span:
        break;
    }
    return "span";
}

// Called only from judgeLive after a reading has been pushed, so v is not empty there. Span is max
// minus min: 47.9, 48.3 and 48.1 give 0.4.
double statisticOf(Statistic s, const std::vector<double> &v) {
    auto [low, high] = std::minmax_element(v.begin(), v.end());
    switch (s) {
    case Statistic::Mean:
        return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    case Statistic::Min:
        return *low;
    case Statistic::Max:
        return *high;
    case Statistic::Span:
        break;
    }
    return *high - *low;
}

// The hall sensors' six positions in the order the controller learned them (its live hall
// values); the usual order where it has none.
std::vector<int> hallOrder(const std::array<int16_t, DATAITEM_OR_NUM> &words) {
    // Values that are not exactly a permutation of 1 to 6 (all zero, a repeat, one out of range)
    // fall back to the fixed order below.
    std::vector<int> order;
    for (int i = 0; i < 6; ++i)
        order.push_back(words[LIVE_HALL_VALUE_1 + i]);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != std::vector<int>{1, 2, 3, 4, 5, 6})
        order = {1, 3, 2, 6, 4, 5};
    return order;
}

} // namespace

PlanRunner::PlanRunner(const TestPlan &plan, TestRecord record)
    : plan_(plan), record_(std::move(record)) {
    // Plan identity, the start time and one StepRecord per plan step are filled in up front, so
    // steps that never run still appear in the record.
    record_.planName = plan.name;
    record_.planVersion = plan.version;
    record_.planHash = plan.hash;
    record_.planPath = plan.path;
    record_.started = IsoTimeNow();
    startedMs_ = MonotonicClockMs();
    for (const PlanStep &step : plan.steps) {
        StepRecord s;
        s.name = step.name;
        s.kind = StepKindName(step.kind);
        // Only settle and measure steps carry limits and a unit; every other kind records none.
        bool live = step.kind == StepKind::Settle || step.kind == StepKind::Measure;
        s.hasLimits = live;
        s.low = step.low;
        s.high = step.high;
        s.unit = live ? step.live.unit : "";
        record_.steps.push_back(s);
    }
}

std::string PlanRunner::promptWaiting() const {
    // A prompt shows only once its step has begun and until confirm() is called; in any other
    // phase or kind of step this is empty.
    if (phase_ != Phase::Steps || at_ >= plan_.steps.size() || !stepBegun_)
        return {};
    const PlanStep &step = plan_.steps[at_];
    return step.kind == StepKind::Prompt && !confirmed_ ? step.text : std::string();
}

void PlanRunner::confirm() {
    confirmed_ = true;
}

void PlanRunner::beginStep() {
    const PlanStep &step = plan_.steps[at_];
    stepBegun_ = true;
    stepStartedMs_ = MonotonicClockMs();
    lastReadingMs_ = stepStartedMs_;
    seen_ = JournalNewestSeq(); // readings from now on only
    values_.clear();
    inBand_ = 0;
    hallRun_ = 0;
    hallLast_ = -1;
    hallSeen_.clear();
    // A confirm() given for an earlier prompt must not carry over into this step.
    confirmed_ = false;
    liveText_.clear();
    if (step.kind == StepKind::Write) {
        write_ = std::make_unique<RegisterWrites>();
        write_->start({{step.target.address, step.raw}});
    }
}

void PlanRunner::endStep(StepVerdict verdict, const std::string &detail) {
    StepRecord &s = record_.steps[at_];
    s.verdict = verdict;
    s.detail = detail;
    // The step's readings are copied into the record, and write_ is released so a finished write
    // step leaves no write object behind.
    s.readings = values_;
    s.durationMs = MonotonicClockMs() - stepStartedMs_;
    stepBegun_ = false;
    write_.reset();
}

// The live readings since the last look: each judged by the step at hand.
bool PlanRunner::takeReadings() {
    const PlanStep &step = plan_.steps[at_];
    // seen_ advances past every entry, live or not, so no entry is judged twice across polls.
    for (const JournalEntry &e : JournalSince(seen_)) {
        seen_ = e.seq;
        if (!IsLiveReading(e))
            continue;
        lastReadingMs_ = MonotonicClockMs();
        LiveReading reading = LiveReadingOf(e);
        // A no-faults step is judged on its first live reading and always ends there, leaving any
        // later entries of this batch unread.
        if (step.kind == StepKind::ExpectNoFaults)
            return judgeFaults(reading.words);
        if (step.kind == StepKind::ExpectHallSequence) {
            if (judgeHall(reading.words))
                return true;
            continue;
        }
        // Settle and measure: the watched register is converted to its display unit, kept in
        // values_, and shown through liveText_.
        double value = step.live.display(reading.words[static_cast<size_t>(step.live.record)]);
        values_.push_back(value);
        liveText_ = valueText(step.live, value);
        if (judgeLive(value))
            return true;
    }
    return false;
}

bool PlanRunner::judgeLive(double value) {
    const PlanStep &step = plan_.steps[at_];
    StepRecord &s = record_.steps[at_];
    bool within = value >= step.low && value <= step.high;
    if (step.kind == StepKind::Settle) {
        // Settle counts consecutive in-band readings and drops to 0 on any reading outside: with
        // readings 3, the pattern in, in, out, in, in, in passes on the sixth reading.
        inBand_ = within ? inBand_ + 1 : 0;
        if (inBand_ < step.readings)
            return false;
        s.hasValue = true;
        s.value = value;
        endStep(StepVerdict::Pass, "settled at " + valueText(step.live, value) + " after " +
                                       std::to_string(values_.size()) + " readings");
        return true;
    }
    // Measure gathers either a count of readings or, when readings is 0 or less, readings for
    // durationMs; only then is the statistic taken and checked against the band.
    bool enough = step.readings > 0 ? static_cast<int>(values_.size()) >= step.readings
                                    : MonotonicClockMs() - stepStartedMs_ >= step.durationMs;
    if (!enough)
        return false;
    double result = statisticOf(step.statistic, values_);
    s.hasValue = true;
    s.value = result;
    bool pass = result >= step.low && result <= step.high;
    endStep(pass ? StepVerdict::Pass : StepVerdict::Fail,
            std::string(statisticName(step.statistic)) + " " + valueText(step.live, result) +
                " over " + std::to_string(values_.size()) + " readings" +
                (pass ? ""
                      : ", outside " + ShortNumber(step.low) + " to " +
                            valueText(step.live, step.high)));
    return true;
}

bool PlanRunner::judgeFaults(const std::array<int16_t, DATAITEM_OR_NUM> &words) {
    const PlanStep &step = plan_.steps[at_];
    int faultWords[FAULT_WORD_COUNT];
    // Through uint16_t, so a word with its top bit set is not sign-extended when widened to int.
    for (int i = 0; i < FAULT_WORD_COUNT; ++i)
        faultWords[i] = static_cast<uint16_t>(words[static_cast<size_t>(LIVE_FAULT_WORD_1 + i)]);
    std::string lit;
    for (int row = 1; row <= FAULT_ROW_COUNT; ++row) {
        // An empty faultRows list checks every row from 1 to FAULT_ROW_COUNT, otherwise only the
        // listed rows; each lit row is named, with its number, in the detail.
        bool asked =
            step.faultRows.empty() ||
            std::find(step.faultRows.begin(), step.faultRows.end(), row) != step.faultRows.end();
        if (asked && FaultRowLit(faultWords, row))
            lit += (lit.empty() ? "" : ", ") + std::string(FaultListRow(row).text) + " (row " +
                   std::to_string(row) + ")";
    }
    endStep(lit.empty() ? StepVerdict::Pass : StepVerdict::Fail,
            lit.empty() ? "no faults" : "faults: " + lit);
    return true;
}

// Six positions passed in the learned order, either way round, each new one next to the
// last; a position out of order starts the count again.
bool PlanRunner::judgeHall(const std::array<int16_t, DATAITEM_OR_NUM> &words) {
    int hall = words[LIVE_HALL_STATUS];
    liveText_ = "hall " + std::to_string(hall);
    // Repeated readings of the same hall state are ignored; only changes count.
    if (hall == hallLast_)
        return false;
    hallSeen_.push_back(hall);
    std::vector<int> order = hallOrder(words);
    auto place = [&](int h) {
        auto it = std::find(order.begin(), order.end(), h);
        return it == order.end() ? -1 : static_cast<int>(it - order.begin());
    };
    int now = place(hall), before = place(hallLast_);
    // Distance round the learned order: with order 1, 3, 2, 6, 4, 5, going from 3 (place 1) to 2
    // (place 2) gives 1, forwards; from 3 to 1 gives (0 - 1 + 6) % 6 = 5, backwards. A state
    // outside the order gives 0.
    int step = before < 0 || now < 0 ? 0 : (now - before + 6) % 6;
    if (now < 0) {
        hallRun_ = 0;
    } else if (hallRun_ >= 1 && (step == 1 || step == 5) && (hallRun_ == 1 || step == hallDir_)) {
        hallDir_ = step;
        ++hallRun_;
    } else {
        hallRun_ = 1;
    }
    hallLast_ = hall;
    // Six positions in a row, each one place on in the same direction, pass the step.
    if (hallRun_ < 6)
        return false;
    endStep(StepVerdict::Pass, std::string("all six hall positions in order (") +
                                   (hallDir_ == 1 ? "forwards" : "backwards") + ")");
    return true;
}

bool PlanRunner::pollStep() {
    const PlanStep &step = plan_.steps[at_];
    long long elapsed = MonotonicClockMs() - stepStartedMs_;
    switch (step.kind) {
    case StepKind::Write: {
        // A write step waits until the write finishes; written or not, the outcome's text goes
        // into the detail.
        if (!write_->poll())
            return false;
        const WriteOutcome &o = write_->outcomes()[0];
        endStep(o.written() ? StepVerdict::Pass : StepVerdict::Fail,
                std::to_string(step.target.address) + " " + step.target.label + " = " +
                    step.target.displayText(step.raw) + ": " + o.text());
        return true;
    }
    case StepKind::Wait:
        if (elapsed < step.ms)
            return false;
        endStep(StepVerdict::Pass, "waited " + std::to_string(step.ms) + " ms");
        return true;
    case StepKind::Prompt:
        if (!confirmed_)
            return false;
        endStep(StepVerdict::Pass, "confirmed by the operator");
        return true;
    case StepKind::Settle:
    case StepKind::Measure:
    case StepKind::ExpectNoFaults:
    case StepKind::ExpectHallSequence:
        break;
    }
    // For the four live kinds readings are judged first, so a reading that arrives along with a
    // timeout still decides the step on its value.
    if (takeReadings())
        return true;
    if (step.kind == StepKind::Settle && elapsed >= step.timeoutMs) {
        endStep(StepVerdict::Fail, "did not settle within " + std::to_string(step.timeoutMs) +
                                       " ms" + (values_.empty() ? "" : ": last " + liveText_) +
                                       ", band " + ShortNumber(step.low) + " to " +
                                       valueText(step.live, step.high));
        return true;
    }
    if (step.kind == StepKind::ExpectHallSequence && elapsed >= step.timeoutMs) {
        std::string seen;
        for (int h : hallSeen_)
            seen += (seen.empty() ? "" : " ") + std::to_string(h);
        endStep(StepVerdict::Fail, "the six hall positions did not pass in order within " +
                                       std::to_string(step.timeoutMs) +
                                       " ms; seen: " + (seen.empty() ? "no change" : seen));
        return true;
    }
    // Every live kind, measure included, fails after NO_READING_MS without a live reading;
    // lastReadingMs_ counts from the step's start until the first one.
    if (MonotonicClockMs() - lastReadingMs_ >= NO_READING_MS) {
        endStep(StepVerdict::Fail,
                "no live readings for " + std::to_string(NO_READING_MS / 1000) + " s");
        return true;
    }
    return false;
}

bool PlanRunner::safeStatePolled() {
    if (!safe_.poll())
        return false;
    record_.safeStateConfirmed = safe_.confirmed();
    record_.safeStateText = (portCameBack_ ? "port back: " : "") + safe_.text();
    finish();
    return true;
}

void PlanRunner::startSafeState() {
    phase_ = Phase::SafeState;
    safe_.start();
}

bool PlanRunner::poll() {
    switch (phase_) {
    case Phase::Steps:
        // A step that ends lets the next begin at once: no poll's wait between steps.
        while (at_ < plan_.steps.size()) {
            if (!stepBegun_)
                beginStep();
            if (!pollStep())
                return false;
            // The verdict is read before moving on; anything but a pass stops the loop, and the
            // later steps keep the state the constructor gave them.
            bool passed = record_.steps[at_].verdict == StepVerdict::Pass;
            ++at_;
            if (!passed)
                break; // a failed step ends the run; the rest are not run
        }
        // Reached when all steps are done or one did not pass; the safe state starts in this same
        // poll.
        startSafeState();
        return safeStatePolled();
    case Phase::WaitingForPort:
        // After a lost port the safe state starts only once the link reports the port open again;
        // after PORT_RETURN_MS the run ends with the safe state not confirmed.
        if (TheLink().portState() == Link::PortState::Open) {
            portCameBack_ = true;
            startSafeState();
        } else if (MonotonicClockMs() - lostAtMs_ >= PORT_RETURN_MS) {
            record_.safeStateText = "the port did not come back within " +
                                    std::to_string(PORT_RETURN_MS / 1000) +
                                    " s: safe state not confirmed";
            finish();
            return true;
        }
        return false;
    case Phase::SafeState:
        return safeStatePolled();
    case Phase::Done:
        break;
    }
    return true;
}

void PlanRunner::abort(const std::string &why) {
    // Only while steps run; once the safe state or a port wait has begun, a further abort does
    // nothing.
    if (phase_ != Phase::Steps)
        return;
    record_.aborted = true;
    record_.abortedWhy = why;
    // The step at hand has its write cancelled and is marked aborted; at_ moves past it so
    // stepAt() no longer points to it.
    if (at_ < plan_.steps.size()) {
        if (write_)
            write_->cancel();
        endStep(StepVerdict::Aborted, why);
        ++at_;
    }
    startSafeState();
}

void PlanRunner::abandon(const std::string &why) {
    if (phase_ == Phase::Done)
        return;
    if (phase_ == Phase::Steps && at_ < plan_.steps.size()) {
        if (write_)
            write_->cancel();
        endStep(StepVerdict::Aborted, why);
        ++at_;
    }
    record_.aborted = true;
    // A reason already set by an earlier abort is kept; this one only fills an empty reason.
    if (record_.abortedWhy.empty())
        record_.abortedWhy = why;
    record_.safeStateConfirmed = false;
    record_.safeStateText = why + ": the safe state could not be put back";
    finish();
}

void PlanRunner::portLost(const std::string &why) {
    // A loss during the steps aborts them first, which starts the safe state; the phase is then
    // set to waiting, so poll() starts the safe state again once the port is back.
    if (phase_ == Phase::Done || phase_ == Phase::WaitingForPort)
        return;
    if (phase_ == Phase::Steps) {
        abort("the port was lost: " + why);
    }
    phase_ = Phase::WaitingForPort;
    lostAtMs_ = MonotonicClockMs();
}

bool PlanRunner::waitingForPort() const {
    return phase_ == Phase::WaitingForPort;
}

void PlanRunner::finish() {
    // Reached from each path that ends a run (safe state polled, port wait timed out, abandon);
    // after it poll() returns true.
    record_.ended = IsoTimeNow();
    record_.durationMs = MonotonicClockMs() - startedMs_;
    phase_ = Phase::Done;
}
