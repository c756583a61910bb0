/*
 * Runs a test plan on the controller in two calls. PrepareTestJob loads the plan, checks where the
 * report and JUnit file would be saved and reaches the results database, all before anything is
 * sent. It stores whether the database answered in the JobContext. TestJob then reads and keeps
 * the controller's parameters and drives a PlanRunner in a 5 ms polling loop. The loop prints each
 * finished step, relays operator prompts to standard input and reacts to stop signals and a lost
 * port. It ends by keeping the run with the reachability found earlier, saving the files, and
 * picking an exit status.
 */
#include "tools/cli/test_job.h"

#include "platform/runtime.h"
#include "serial/link.h"
#include "tools/common/safe_files.h"
#include "tools/testplan/junit_file.h"
#include "tools/testplan/plan_runner.h"
#include "tools/testplan/results_store.h"
#include "tools/testplan/run_report.h"
#include "tools/workshop/snapshots.h"
#include "tools/workshop/transfers.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

// How long the safe state may take after a stop signal before the job ends anyway.
constexpr long long SAFE_STATE_AFTER_STOP_MS = 15000;

// Fills with one space and then dots up to width; text already width long or longer is left as it
// is. "Idle" at width 10 gives "Idle .....".
std::string padded(std::string text, size_t width) {
    if (text.size() < width)
        text += " " + std::string(width - text.size() - 1, '.');
    return text;
}

// index is 0-based and must be below count. The step number is right-aligned to count's digits, so
// step index 2 of 12 prints as "[ 3/12] ", and the name is dotted out to 36 columns.
std::string stepLine(size_t index, size_t count, const StepRecord &s) {
    std::string number = std::to_string(index + 1);
    number = "[" + std::string(std::to_string(count).size() - number.size(), ' ') + number + "/" +
             std::to_string(count) + "] ";
    return number + padded(s.name, 36) + " " + StepVerdictText(s.verdict) + "  " + s.detail;
}

// Enter on standard input: 1 a line came, 0 nothing yet, -1 nothing ever will (closed).
int operatorPressedEnter() {
    // A zero timeout makes poll return at once, so the runner loop never waits here.
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0)
        return 0;
    char c = 0;
    // Reads one byte at a time and drops them until the newline, so the line is used up by one
    // call. End of input or a hard error returns -1; EINTR or EAGAIN returns 0, and the next call
    // tries again.
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return -1;
        if (n == 1 && c == '\n')
            return 1;
        if (n < 0)
            return 0;
    }
}

// The lost port opened again once its device is back (as the window's reconnect does).
void tryToReopen(const std::string &device, long long *lastTryMs) {
    // At most one attempt every 500 ms, and none while the link reports the port open; TestJob
    // starts lastTryMs at 0.
    if (MonotonicClockMs() - *lastTryMs < 500 || TheLink().portState() == Link::PortState::Open)
        return;
    *lastTryMs = MonotonicClockMs();
    OpenJobPort(device);
}

} // namespace

// Returns 0 or a Fail status before the port is used. The plan is refused with every problem
// listed, and a bad --junit, --report or --results target fails with EXIT_USAGE. An unreachable
// database is only reported, not a failure.
int PrepareTestJob(JobContext &job, TestPlan *plan) {
    const AppOptions &o = job.options;
    std::vector<std::string> problems;
    if (!LoadTestPlan(o.file, plan, &problems)) {
        std::string text = "the test plan is refused; nothing sent:";
        for (const std::string &p : problems)
            text += "\n  " + p;
        return Fail(EXIT_USAGE, text);
    }
    std::string why, target;
    if (!o.junit.empty() && !SaveTarget(o.junit, &target, &why))
        return Fail(EXIT_USAGE, "--junit: cannot save there: " + why);
    if (!o.testReport.empty() && !SaveTarget(o.testReport, &target, &why))
        return Fail(EXIT_USAGE, "--report: cannot save there: " + why);
    ResultsLocation where;
    if (!ParseResultsLocation(o.results, &where, &why))
        return Fail(EXIT_USAGE, why);
    // Said at the start, not found out at the end.
    ResultsReach reach = ReachResultsDatabase(o.results);
    for (const std::string &line : reach.lines)
        Say(line);
    job.resultsReachable = reach.reached;
    return 0;
}

int TestJob(JobContext &job, const TestPlan &plan) {
    const AppOptions &o = job.options;
    // The controller's parameters kept before the first write, as for a restore.
    TableRead tables;
    tables.start(0);
    if (int status = RunToEnd(tables))
        return status;
    if (!tables.ok())
        return Fail(EXIT_NO_ANSWER, "reading the parameters failed: " + tables.failure());
    std::string error;
    // An empty path means the snapshot failed, and the job ends before the plan writes anything.
    std::string snapshot = SaveSnapshot(job.device, &error);
    if (snapshot.empty())
        return Fail(EXIT_SAVE_FAILED, "nothing tested: the controller's parameters could not "
                                      "be kept first (" +
                                          error + ")");
    Say("Testing " + (o.serial.empty() ? std::string("a unit") : o.serial) + " with \"" +
        plan.name + "\" " + plan.version + " (" + std::to_string(plan.steps.size()) +
        " steps); parameters kept in " + snapshot);

    TestRecord record = NewTestRecord(o.serial, o.operatorName, job.device, snapshot);
    PlanRunner runner(plan, record);
    size_t told = 0;
    std::string prompted;
    long long stoppedAtMs = -1, lastReopenMs = 0;
    // poll returns true once the runner has finished; until then the loop body runs about every 5
    // ms.
    while (!runner.poll()) {
        // told counts the steps already printed, so each step is printed once, as soon as the
        // runner has moved past it.
        for (; told < runner.stepAt() && told < plan.steps.size(); ++told)
            Say(stepLine(told, plan.steps.size(), runner.record().steps[told]));
        std::string prompt = runner.promptWaiting();
        // prompted keeps the last prompt shown, so a prompt is printed once while Enter is checked
        // on every pass.
        if (!prompt.empty() && prompt != prompted) {
            Say("  >> " + prompt + " — then press Enter");
            prompted = prompt;
        }
        if (!prompt.empty()) {
            int pressed = operatorPressedEnter();
            if (pressed > 0)
                runner.confirm();
            else if (pressed < 0)
                runner.abort("no operator to confirm the prompt (standard input closed)");
        }
        std::string why;
        // Only the first stop signal aborts the runner and starts the clock; the loop keeps
        // polling so the runner can finish, but it gives up after SAFE_STATE_AFTER_STOP_MS.
        if (JobStopped() && stoppedAtMs < 0) {
            stoppedAtMs = MonotonicClockMs();
            runner.abort(std::string("stopped by ") +
                         (TerminationSignal() == 15 ? "SIGTERM" : "SIGINT"));
        }
        if (stoppedAtMs >= 0 && MonotonicClockMs() - stoppedAtMs > SAFE_STATE_AFTER_STOP_MS)
            break;
        // The loss is handled once: while the runner already waits for the port, only reopening is
        // tried.
        if (!runner.waitingForPort() && JobPortLost(&why)) {
            runner.portLost(why);
            Say("The port was lost (" + why +
                "): the unit is put in its safe state as soon as the port is back");
        }
        if (runner.waitingForPort())
            tryToReopen(job.device, &lastReopenMs);
        Sleep(5); // a reading a step waits for is taken within 5 ms of its coming
    }
    // Prints every step not printed yet, reached or not; runner.record().steps must hold one entry
    // for each plan step.
    for (; told < plan.steps.size(); ++told)
        Say(stepLine(told, plan.steps.size(), runner.record().steps[told]));
    const TestRecord &done = runner.record();
    Say(done.safeStateText.empty() ? "safe state not confirmed: the run was cut short"
                                   : done.safeStateText);
    Say("RESULT: " + done.verdict() + (o.serial.empty() ? "" : "  (" + o.serial + ")") + " in " +
        ShortNumber(static_cast<double>(done.durationMs) / 1000.0) + " s");
    for (const std::string &line : KeepTestRun(done, o.results, job.resultsReachable))
        Say(line);
    bool filesSaved = true; // the report and the JUnit file asked for
    if (!o.testReport.empty()) {
        error.clear();
        if (SaveRunReport(o.testReport, done, &error))
            Say("Report: " + o.testReport);
        else
            Say("The report was not saved: " + error);
        filesSaved = filesSaved && error.empty();
    }
    if (!o.junit.empty()) {
        error.clear();
        if (SaveJunitFile(o.junit, done, &error))
            Say("JUnit file: " + o.junit);
        else
            Say("The JUnit file was not saved: " + error);
        filesSaved = filesSaved && error.empty();
    }
    // Checks come in order of weight: an unconfirmed safe state, then unsaved files, then a stop,
    // then a lost port, then the verdict.
    if (!done.safeStateConfirmed)
        return Fail(EXIT_UNIT_LEFT_IN_TEST_MODE,
                    "UNIT LEFT IN TEST MODE: " + (done.safeStateText.empty()
                                                      ? std::string("the run was cut short")
                                                      : done.safeStateText));
    // A file asked for and not saved is not a success, whatever the unit did (its verdict
    // is on the line above and in the database).
    if (!filesSaved)
        return Fail(
            EXIT_SAVE_FAILED,
            "the run's " +
                std::string(o.junit.empty() || o.testReport.empty() ? "file was" : "files were") +
                " not all saved (RESULT: " + done.verdict() + ")");
    // A stop counts only after the safe state was confirmed and every file was saved.
    if (stoppedAtMs >= 0)
        return StoppedStatus();
    // An abort whose reason begins "the port was lost" exits as a controller that did not answer,
    // even when the safe state was confirmed later.
    if (done.aborted && done.abortedWhy.rfind("the port was lost", 0) == 0)
        return EXIT_NO_ANSWER;
    return done.passed() ? 0 : EXIT_DIFFERENT;
}
