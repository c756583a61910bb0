/*
 * Holds what every command-line job shares. One piece is a stop flag, set by AskJobToStop and read
 * by the polling loops. The other is the journal position at which the job's port opened, from
 * which JobPortLost searches. Progress goes to standard output and failures to standard error with
 * the program's prefix.
 */
#include "tools/cli/job_context.h"

#include "journal/link_journal.h"
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "platform/userint.h"
#include "serial/line_settings.h"
#include "serial/link.h"
#include "serial/sample5.h"

#include <atomic>
#include <cstdio>

namespace {
// Atomic, so it can be set and read from different threads without a lock.
std::atomic<bool> stopAsked{false};
std::atomic<uint64_t> openedAt{0}; // the journal's entry as the port opened
} // namespace

void Say(const std::string &text) {
    std::printf("%s\n", text.c_str());
    // Flushed at once, so progress shows immediately even when standard output is a pipe or a
    // file.
    std::fflush(stdout);
}

int Fail(int status, const std::string &text) {
    std::fprintf(stderr, "qentool: %s\n", text.c_str());
    return status;
}

const std::atomic<bool> *JobStopFlag() {
    return &stopAsked;
}

bool JobStopped() {
    return stopAsked;
}

int StoppedStatus() {
    int signal = TerminationSignal();
    // 128 plus the signal number: 130 for SIGINT (2), 143 for SIGTERM (15). With no signal
    // recorded, it counts as SIGINT.
    return 128 + (signal ? signal : 2);
}

void AskJobToStop() {
    stopAsked = true;
}

void NoteJobPortOpened() {
    openedAt = JournalNewestSeq();
}

bool JobPortLost(std::string *why) {
    // While the link reports itself configured, the port is not lost and the journal is not
    // searched.
    if (TheLink().comConfigure_success_flag() == 1)
        return false;
    // Only entries since the job's port opened count, so a loss from an earlier opening is not
    // reported.
    for (const JournalEntry &e : JournalSince(openedAt))
        if (e.event == JournalEvent::PortLost) {
            *why = e.device + (e.text.empty() ? "" : ": " + e.text);
            return true;
        }
    return false;
}

PortOpening OpenJobPort(const std::string &device) {
    LineSettings settings; // the controller's line: 19200 8O1
    settings.port = 1;     // the first device named on the command line, or the one found
    // If the device is not among the known ports, port 1 is opened.
    for (const SerialPortInfo &port : SerialPorts())
        if (port.device == device) {
            settings.port = port.number;
            break;
        }
    PortOpening opening = OpenPort(settings);
    // The journal position is noted only on success, so JobPortLost searches from this opening.
    if (opening.ok())
        NoteJobPortOpened();
    return opening;
}

void JobPause(int ms) {
    Sleep(ms);
}
