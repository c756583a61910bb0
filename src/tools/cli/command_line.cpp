/*
 * Runs one command-line job on the engine without panels and returns its exit status.
 * RunCommandLineJob sends popups to standard error and hands runJob to the engine, with
 * AskJobToStop as its way to stop it. runJob finishes the jobs that need no open port (find, diff,
 * a report from a file) first. For the other jobs it checks their inputs, finds the port when
 * --port auto is given, opens the port, waits for the controller and then dispatches on the job.
 * Each step returns 0 or an exit status, and the first nonzero status ends the job at once.
 */
#include "tools/cli/command_line.h"

#include "app/headless_engine.h"
#include "journal/link_journal.h"
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "platform/userint.h"
#include "serial/link.h"
#include "serial/sample5.h"
#include "tools/cli/file_jobs.h"
#include "tools/cli/jobs.h"
#include "tools/cli/test_job.h"
#include "tools/common/words.h"
#include "tools/link/port_finder.h"
#include "tools/workshop/transfers.h"

#include <cstdio>

namespace {

// The opening's words are the window's ("open the port again"): here it is the command
// that is run again, and its advice follows on the same line.
std::string asForTheCommandLine(std::string text) {
    // Only the first occurrence of each phrase is replaced; the two phrases do not overlap, so
    // both are looked for.
    for (const char *window : {"open the port again", "opening the port again"}) {
        size_t at = text.find(window);
        if (at != std::string::npos)
            text.replace(at, std::string(window).size(), "run the command again");
    }
    // Each search starts again from the front, so every blank line becomes one space. For example,
    // "a\n\nb" becomes "a b" and the message stays on one line.
    for (size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n"))
        text.replace(at, 2, " ");
    return text;
}

// Opens the job's port, as "Configure" opens it; 0, or the failure's status.
int openPort(const std::string &device) {
    Say("Opening " + device + " and waiting for the controller ...");
    PortOpening opening = OpenJobPort(device);
    // On failure the window's wording of the opening's text is rewritten for the command line
    // before it is printed.
    if (!opening.ok())
        return Fail(EXIT_NO_PORT, "cannot open the port: " + asForTheCommandLine(opening.text));
    return 0;
}

std::string probeProgress(size_t i, size_t count, const ProbeCandidate &candidate) {
    return "Trying " + candidate.device +
           (candidate.description.empty() ? "" : " (" + candidate.description + ")") + ", " +
           std::to_string(i + 1) + " of " + std::to_string(count) + " ...";
}

std::vector<ProbeResult> probe(const AppOptions &o) {
    std::vector<ProbeCandidate> candidates = ProbeCandidates(o.ports);
    if (candidates.empty())
        Say("No serial device found on this system");
    // The stop flag lets probing end early on SIGINT or SIGTERM. The callback prints each
    // candidate just before it is tried, numbered from 1.
    return ProbePorts(candidates, JobStopFlag(), [&](size_t i, const ProbeCandidate &c) {
        Say(probeProgress(i, candidates.size(), c));
    });
}

std::string resultLine(const ProbeResult &r) {
    return r.device + (r.description.empty() ? "" : " (" + r.description + ")") + ": " + r.text;
}

int findJob(const AppOptions &o) {
    std::vector<ProbeResult> results = probe(o);
    // A stopped probe prints none of its results.
    if (JobStopped())
        return StoppedStatus();
    for (const ProbeResult &r : results)
        Say(resultLine(r));
    // An empty name means no candidate answered; with no candidates at all, results is empty as
    // well.
    std::string found = FirstAnsweringDevice(results);
    if (found.empty())
        return Fail(EXIT_NO_PORT, "no controller answered on any of the " +
                                      Plural(results.size(), "port") + " tried");
    Say("The controller answers on " + found);
    return 0;
}

// --port auto: the first port where the controller answers; "" with the failure said.
std::string findPort(const AppOptions &o, int *status) {
    std::vector<ProbeResult> results = probe(o);
    if (JobStopped()) {
        *status = StoppedStatus();
        return {};
    }
    std::string found = FirstAnsweringDevice(results);
    if (!found.empty()) {
        Say("The controller answers on " + found);
        // The device is added to the known serial devices and the list is refreshed, because
        // OpenJobPort looks the port number up by device name in that list.
        AddSerialDevice(found);
        RefreshSerialPorts();
        return found;
    }
    std::string tried;
    for (const ProbeResult &r : results)
        tried += (tried.empty() ? " " : "; ") + resultLine(r);
    *status = Fail(EXIT_NO_PORT, "--port auto: no controller answered; tried" +
                                     (tried.empty() ? std::string(" no port") : tried));
    return {};
}

int runJob(const AppOptions &o) {
    RefreshSerialPorts(); // the devices named on the command line come first
    JobContext job{o};
    // The first known port's device is the default; --port auto replaces it below.
    job.device = SerialDeviceForPort(1);
    if (o.job == Job::Find)
        return findJob(o);
    // The jobs on files alone open no port.
    if (o.job == Job::Diff)
        return DiffJob(o);
    // A report from a file needs no port. It is checked, then written with an empty port name.
    if (o.job == Job::Report && !o.from.empty()) {
        int status = PrepareReport(o);
        return status != 0 ? status : ReportJob(o, "");
    }
    TestPlan plan;
    // Each of these checks the job's inputs before any port opens, so a bad file or value ends the
    // job with nothing sent.
    if (int status = o.job == Job::Report ? PrepareReport(o)
                     : o.job == Job::Test ? PrepareTestJob(job, &plan)
                                          : PrepareJob(job))
        return status;
    if (JobStopped())
        return StoppedStatus();
    // The search for the port comes after the inputs are checked, so a wrong command line fails
    // before any probing.
    if (o.autoPort) {
        int status = 0;
        job.device = findPort(o, &status);
        if (job.device.empty())
            return status;
    }
    if (int status = openPort(job.device))
        return status;
    // Record and test need the live readings to be coming; the other jobs only need the controller
    // to answer.
    bool readings = o.job == Job::Record || o.job == Job::Test;
    if (int status = WaitForController(job.device, readings))
        return status;
    switch (o.job) {
    case Job::Backup:
        return BackupJob(job);
    case Job::Compare:
        return CompareJob(job);
    case Job::Restore:
        return RestoreJob(job);
    case Job::Record:
        return RecordJob(job);
    case Job::Get:
        return GetJob(job);
    case Job::Set:
        return SetJob(job);
    case Job::Report:
        return ReportOfController(job);
    case Job::Test:
        return TestJob(job, plan);
    // These cases keep the switch covering every job. Diff and find have returned already; None
    // falls through to 0.
    case Job::Diff:
    case Job::Find:
    case Job::None:
        break;
    }
    return 0;
}

} // namespace

// Polls every 50 ms. The stop and lost-port checks come before the time limits, so a stop ends
// with its own status rather than a timeout.
int WaitForController(const std::string &device, bool readings) {
    long long start = MonotonicClockMs();
    std::string why;
    // why keeps the reason from the latest check, and it is quoted in either timeout message.
    while (!(readings ? LiveReadingsComing(&why) : ControllerAnswers(&why))) {
        std::string lost;
        if (JobStopped())
            return StoppedStatus();
        if (JobPortLost(&lost))
            return Fail(EXIT_NO_ANSWER, "the port was lost: " + lost);
        // For a network device the shorter SERVER_ANSWERS_WITHIN_MS applies. It is checked first,
        // so such a device fails before the general limit below.
        if (IsNetworkPort(device) && MonotonicClockMs() - start > SERVER_ANSWERS_WITHIN_MS)
            return Fail(EXIT_NO_ANSWER,
                        "nothing answers through " + device +
                            " within 5 s: the server took the connection, but no controller "
                            "answers behind it. Check that the controller is powered and wired "
                            "to the server, and the server's line is 19200 8O1 (rfc2217:// sets "
                            "it): " +
                            LowerFirst(why));
        if (MonotonicClockMs() - start > CONTROLLER_ANSWERS_WITHIN_MS)
            return Fail(EXIT_NO_ANSWER, "the controller on " + device +
                                            " does not answer within 10 s: " + LowerFirst(why));
        JobPause(50);
    }
    return 0;
}

int RunCommandLineJob(const AppOptions &options) {
    // Popups are printed to standard error while the job runs, and the handler is cleared once the
    // engine returns.
    SetPopupHandler([](const std::string &title, const std::string &text) {
        std::fprintf(stderr, "qentool: [%s] %s\n", title.c_str(), text.c_str());
    });
    int status = RunEngineWithoutPanels(
        [&options] {
            int ended = runJob(options);
            // The stop's cause is printed only when the job ended with the stopped status and a
            // stop was asked. Signal 15 is named SIGTERM and any other signal SIGINT.
            if (ended == StoppedStatus() && JobStopped())
                Fail(ended, std::string("stopped by ") +
                                (TerminationSignal() == 15 ? "SIGTERM" : "SIGINT"));
            // Every ending, success included, is written to the journal with its status.
            JournalJobEnded(ended, "exit status " + std::to_string(ended));
            return ended;
        },
        AskJobToStop);
    SetPopupHandler(nullptr);
    return status;
}
