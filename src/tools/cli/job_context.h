// What every command-line job shares: how it talks (its progress on standard output, a
// failure on standard error), how it learns it is to stop (SIGINT, SIGTERM) or has lost
// its port, and its exit statuses.
#pragma once

#include "serial/link_request.h"
#include "tools/cli/options.h"
#include "tools/common/catalogue.h"
#include "tools/workshop/parameter_file.h"

#include <atomic>
#include <string>

// Exit statuses of the jobs.
constexpr int EXIT_DIFFERENT = 1;    // --compare: the file and the controller differ
constexpr int EXIT_USAGE = 2;        // the command line, the file or a value is wrong
constexpr int EXIT_NO_PORT = 3;      // the port cannot be opened
constexpr int EXIT_NO_ANSWER = 4;    // not answering within 10 s, a read failed, port lost
constexpr int EXIT_WRITE_FAILED = 5; // a write refused, unanswered or read back different
constexpr int EXIT_SAVE_FAILED = 6;  // a file could not be saved whole (the old one kept)

struct JobContext {
    explicit JobContext(const AppOptions &o) : options(o) {}
    const AppOptions &options;
    std::string device;           // the port's device
    ParameterFile file;           // --compare, --restore: read before the port opened
    RegisterInfo target;          // --get, --set: the register
    double value = 0;             // --set: the entry, in the page's units
    bool resultsReachable = true; // --test: the results database answered before the run
};

void Say(const std::string &text);
int Fail(int status, const std::string &text);

// The job is asked to end (SIGINT, SIGTERM); its exit status then (130, 143).
bool JobStopped();
// The same, for work that watches a flag.
const std::atomic<bool> *JobStopFlag();
int StoppedStatus();
void AskJobToStop();
// The port was lost since it was opened for the job; why, if so.
bool JobPortLost(std::string *why);
void NoteJobPortOpened();
// Opens device for the job as "Configure" opens it (19200 8O1), the opening noted when it
// succeeds.
PortOpening OpenJobPort(const std::string &device);

// Waits a little, on the program's clock.
void JobPause(int ms);

// Polls op until it is done, the job is stopped or the port lost: 0, StoppedStatus() or
// EXIT_NO_ANSWER (said). progress, if given, is printed whenever it changes.
template <typename Op> int RunToEnd(Op &op, std::string (*progress)(const Op &) = nullptr) {
    std::string shown;
    while (!op.poll()) {
        std::string why;
        if (JobStopped())
            return StoppedStatus();
        if (JobPortLost(&why))
            return Fail(EXIT_NO_ANSWER, "the port was lost: " + why);
        if (progress && progress(op) != shown)
            Say(shown = progress(op));
        JobPause(50);
    }
    return 0;
}
