#include "tools/command_line.h"

#include "app/headless_engine.h"
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "platform/userint.h"
#include "serial/link.h"
#include "serial/sample5.h"
#include "tools/catalogue.h"
#include "tools/recorder.h"
#include "tools/workshop.h"

#include <cstdio>

namespace {

void say(const std::string &text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

int fail(int status, const std::string &text) {
    std::fprintf(stderr, "qentool: %s\n", text.c_str());
    return status;
}

void pause(int ms) {
    Sleep(ms);
}

// Polls op until it is done; progress is printed when it changes.
template <typename Op> void runToEnd(Op &op, std::string (*progress)(const Op &) = nullptr) {
    std::string shown;
    while (!op.poll()) {
        if (progress && progress(op) != shown)
            say(shown = progress(op));
        pause(50);
    }
}

int readTables() {
    say("Reading the six parameter tables from the controller ...");
    TableRead read;
    read.start(0); // the reads made since the program started are fresh ones
    runToEnd(read);
    if (!read.ok())
        return fail(EXIT_NO_ANSWER, "reading the parameters failed: " + read.failure());
    return 0;
}

// The file checked first, so a bad file costs no time on the line; 0, or the failure's status.
int readFileThenTables(const std::string &path, ParameterFile *file) {
    std::string error;
    if (!ReadParameterFile(path, file, &error))
        return fail(EXIT_USAGE, error);
    return readTables();
}

int backup(const AppOptions &o, const std::string &device) {
    if (int status = readTables())
        return status;
    std::string error;
    if (!WriteParameterFile(o.file, device, &error))
        return fail(EXIT_USAGE, "cannot save: " + error);
    say("Saved " + std::to_string(ParameterCatalogue().size()) + " parameters to " + o.file);
    return 0;
}

std::string valueLine(const ComparedRegister &r) {
    return std::to_string(r.info.address) + " " + r.info.label + ": file " +
           r.info.displayText(r.fileRaw) + ", controller " + r.info.displayText(r.controllerRaw);
}

int compare(const AppOptions &o) {
    ParameterFile file;
    if (int status = readFileThenTables(o.file, &file))
        return status;
    int differ = 0;
    std::vector<ComparedRegister> rows = CompareWithController(file);
    for (const ComparedRegister &r : rows)
        if (r.differs) {
            ++differ;
            say("differs: " + valueLine(r));
        }
    say(std::to_string(differ) + " of " + std::to_string(rows.size()) + " parameters differ from " +
        o.file);
    return differ ? EXIT_DIFFERENT : 0;
}

std::string restoreProgress(const Restore &r) {
    return r.progress();
}

int restore(const AppOptions &o) {
    ParameterFile file;
    if (int status = readFileThenTables(o.file, &file))
        return status;
    std::vector<ComparedRegister> chosen;
    for (const ComparedRegister &r : CompareWithController(file)) {
        if (r.differs && IsTestOrCommandRegister(r.info.address))
            say("left alone (test or command register): " + valueLine(r));
        else if (r.differs)
            chosen.push_back(r);
    }
    if (chosen.empty() && !o.store) {
        say("Nothing to restore: the controller holds the file's values");
        return 0;
    }
    Restore job;
    job.start(chosen, o.store);
    runToEnd(job, restoreProgress);
    int verified = 0;
    for (const Restore::Line &line : job.lines()) {
        say(std::to_string(line.reg.info.address) + " " + line.reg.info.label + " = " +
            line.reg.info.displayText(line.reg.fileRaw) + ": " + line.outcome);
        verified += line.verified;
    }
    if (!job.storeOutcome().empty())
        say(job.storeOutcome());
    say("Restored " + std::to_string(verified) + " of " + std::to_string(chosen.size()) +
        " registers from " + o.file);
    bool stored = !o.store || job.storeOutcome().rfind("stored", 0) == 0;
    return job.allVerified() && stored ? 0 : EXIT_WRITE_FAILED;
}

int record(const AppOptions &o) {
    Recorder recorder;
    std::string error;
    if (!recorder.start(o.file, &error))
        return fail(EXIT_RECORD_FAILED, error);
    say("Recording the live data to " + o.file + " for " + ShortNumber(o.seconds) + " s ...");
    long long end = MonotonicClockMs() + static_cast<long long>(o.seconds * 1000);
    while (MonotonicClockMs() < end) {
        pause(100);
        if (!recorder.update(&error))
            return fail(EXIT_RECORD_FAILED, error);
    }
    recorder.update(&error);
    say("Recorded " + std::to_string(recorder.rows()) + " readings to " + o.file);
    return 0;
}

// Opens the first port named, as "Configure" does; 0, or the failure's status.
int openPort(const std::string &device) {
    say("Opening " + device + " and waiting for the controller ...");
    LineSettings settings; // the controller's line: 19200 8O1
    settings.port = 1;     // the first device named on the command line
    PortOpening opening = OpenPort(settings);
    if (!opening.ok())
        return fail(EXIT_NO_PORT, "cannot open " + device + ": " + opening.text);
    return 0;
}

int runJob(const AppOptions &o) {
    RefreshSerialPorts(); // the devices named on the command line come first
    std::string device = SerialDeviceForPort(1);
    if (int status = openPort(device))
        return status;
    if (int status = WaitForController(device, o.job == Job::Record))
        return status;
    switch (o.job) {
    case Job::Backup:
        return backup(o, device);
    case Job::Compare:
        return compare(o);
    case Job::Restore:
        return restore(o);
    case Job::Record:
        return record(o);
    case Job::None:
        break;
    }
    return 0;
}

} // namespace

int WaitForController(const std::string &device, bool readings) {
    long long start = MonotonicClockMs();
    std::string why;
    while (!(readings ? LiveReadingsComing(&why) : ControllerAnswers(&why))) {
        JournalEntry lost;
        if (TheLink().comConfigure_success_flag != 1 &&
            JournalLatest(JournalEvent::PortLost, &lost))
            return fail(EXIT_NO_ANSWER, "the port " + device + " was lost: " + lost.text);
        if (MonotonicClockMs() - start > CONTROLLER_ANSWERS_WITHIN_MS)
            return fail(EXIT_NO_ANSWER, "the controller on " + device +
                                            " does not answer within 10 s (" + why + ")");
        pause(50);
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
            JournalJobEnded(ended, "exit status " + std::to_string(ended));
            return ended;
        },
        [] { QuitUserInterface(0); });
    SetPopupHandler(nullptr);
    return status;
}
