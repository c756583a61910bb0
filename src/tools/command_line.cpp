/*
 * Runs one command-line job to its exit status: RunCommandLineJob starts the engine without panels
 * and sends popups to stderr, runJob prepares the job, opens the port, waits for the controller
 * and hands over to the job the options name, and the ending status goes to the journal.
 */
#include "tools/command_line.h"

#include "app/headless_engine.h"
#include "journal/link_journal.h"
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "platform/userint.h"
#include "serial/link.h"
#include "serial/sample5.h"
#include "tools/jobs.h"
#include "tools/transfers.h"

#include <cstdio>

namespace {

// Opens the first port named, as "Configure" opens it; 0, or the failure's status.
int openPort(const std::string &device) {
    Say("Opening " + device + " and waiting for the controller ...");
    LineSettings settings; // the controller's line: 19200 8O1
    settings.port = 1;     // the first device named on the command line
    PortOpening opening = OpenPort(settings);
    if (!opening.ok())
        return Fail(EXIT_NO_PORT, "cannot open the port: " + opening.text); // it names it
    NoteJobPortOpened();
    return 0;
}

int runJob(const AppOptions &o) {
    RefreshSerialPorts(); // the devices named on the command line come first
    JobContext job{o};
    // Port 1 is the first device named, the same port number openPort sets.
    job.device = SerialDeviceForPort(1);
    if (int status = PrepareJob(job))
        return status;
    // A stop asked for during preparation ends the run before the port is opened.
    if (JobStopped())
        return StoppedStatus();
    if (int status = openPort(job.device))
        return status;
    // Only --record waits for live readings; the other jobs wait for an answer.
    bool readings = o.job == Job::Record;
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
    case Job::None:
        break;
    }
    return 0;
}

} // namespace

int WaitForController(const std::string &device, bool readings) {
    long long start = MonotonicClockMs();
    std::string why;
    // why is refilled on each pass, so a timeout reports the latest reason; between passes a stop,
    // a lost port and the deadline are checked in that order, 50 ms apart.
    while (!(readings ? LiveReadingsComing(&why) : ControllerAnswers(&why))) {
        std::string lost;
        if (JobStopped())
            return StoppedStatus();
        if (JobPortLost(&lost))
            return Fail(EXIT_NO_ANSWER, "the port was lost: " + lost);
        if (MonotonicClockMs() - start > CONTROLLER_ANSWERS_WITHIN_MS)
            return Fail(EXIT_NO_ANSWER, "the controller on " + device +
                                            " does not answer within 10 s (" + why + ")");
        JobPause(50);
    }
    return 0;
}

int RunCommandLineJob(const AppOptions &options) {
    SetPopupHandler([](const std::string &title, const std::string &text) {
        std::fprintf(stderr, "qentool: [%s] %s\n", title.c_str(), text.c_str());
    });
    int status = RunEngineWithoutPanels(
        [&options] {
            int ended = runJob(options);
            // The signal message is added only when a stop was really asked; signal 15 is named
            // SIGTERM, any other SIGINT.
            if (ended == StoppedStatus() && JobStopped())
                Fail(ended, std::string("stopped by ") +
                                (TerminationSignal() == 15 ? "SIGTERM" : "SIGINT"));
            JournalJobEnded(ended, "exit status " + std::to_string(ended));
            return ended;
        },
        AskJobToStop);
    SetPopupHandler(nullptr);
    return status;
}
