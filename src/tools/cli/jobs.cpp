/*
 * Carries out the command-line jobs that talk to the controller. PrepareJob checks each job's
 * file, register or value before the port opens. The jobs then run on the open port, most starting
 * with readTables, which fills the parameter tables that CompareWithController, WriteParameterFile
 * and snapshots then use. Writes go through Restore or RegisterWrites and are polled with
 * RunToEnd, and single registers are read back through readTableOf. A restore, or a factory
 * restore through --set, first saves a snapshot of the controller's parameters so it can be
 * undone.
 */
#include "tools/cli/jobs.h"

#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "registers/scaling.h"
#include "serial/link.h"
#include "tools/cli/file_jobs.h"
#include "tools/common/safe_files.h"
#include "tools/common/words.h"
#include "tools/live/recorder.h"
#include "tools/workshop/snapshots.h"
#include "tools/workshop/transfers.h"
#include "tools/workshop/workshop.h"
#include "ui/entry_check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <unistd.h>

namespace {

int readTables() {
    Say("Reading the six parameter tables from the controller ...");
    TableRead read;
    read.start(0); // the reads made since the program started are fresh ones
    if (int status = RunToEnd(read))
        return status;
    // Finishing the polling is not success on its own: a read that ended badly gives
    // EXIT_NO_ANSWER with its reason.
    if (!read.ok())
        return Fail(EXIT_NO_ANSWER, "reading the parameters failed: " + read.failure());
    return 0;
}

std::string valueLine(const ComparedRegister &r) {
    return std::to_string(r.info.address) + " " + r.info.label + ": file " +
           r.info.displayText(r.fileRaw) + ", controller " + r.info.displayText(r.controllerRaw);
}

std::string restoreProgress(const Restore &r) {
    return r.progress();
}

// Reads the table that holds the register (as a tab change reads a page): 0, or the
// failure's status.
int readTableOf(const RegisterInfo &info) {
    // Table 0 is read as allTables[0]; parameter tables are numbered from 1, so table 3 is
    // parameterTables[2]. One request reads the whole table, starting at its first item's address
    // for its count of items.
    const DataTable &table = info.table == 0 ? allTables[0] : parameterTables[info.table - 1];
    RequestTicket ticket = TheLink().submit(LinkRequest::read(table.items[0].address, table.count));
    for (;;) {
        // The outcome is polled every 20 ms; any reason but Accepted is a failure carrying the
        // outcome's text.
        if (std::optional<RequestOutcome> o = TheLink().takeOutcome(ticket)) {
            if (o->reason == OutcomeReason::Accepted)
                return 0;
            return Fail(EXIT_NO_ANSWER, "reading " + std::to_string(info.address) + " " +
                                            info.label + " failed: " + o->text);
        }
        std::string why;
        if (JobStopped()) {
            // On a stop or a lost port, the request is withdrawn before returning.
            TheLink().withdraw(ticket);
            return StoppedStatus();
        }
        if (JobPortLost(&why)) {
            TheLink().withdraw(ticket);
            return Fail(EXIT_NO_ANSWER, "the port was lost: " + why);
        }
        JobPause(20);
    }
}

std::string rawText(double raw) {
    // Truncates toward zero, for example 12.9 gives "12" and -3.7 gives "-3".
    return std::to_string(static_cast<int>(raw));
}

std::string registerName(const RegisterInfo &info) {
    return std::to_string(info.address) + " " + info.label;
}

// A value as the command line gives it: a decimal number ("3.2", "-5", ".5"), nothing
// else (no hexadecimal, no "inf").
bool decimalNumber(const std::string &text, double *value) {
    // The pattern must match the whole text: "3.", "+.5" and "-5" pass, while "1e3", "0x10" and ""
    // fail. isfinite then refuses a digit string too long for a double, which strtod turns into
    // infinity.
    static const std::regex pattern("[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)");
    if (!std::regex_match(text, pattern))
        return false;
    *value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(*value);
}

// A command written and echoed: what it did. A factory restore is told by the parameters
// it changed (read again, against those before); a store by the controller's word.
int commandDone(const RegisterInfo &info, int raw, const ParameterFile &before) {
    std::string name = registerName(info);
    // Zero gives no command, so nothing more is read or counted.
    if (raw == 0) {
        Say(name + " = 0 written (the controller echoed it; no command given)");
        return 0;
    }
    // Any command register other than the factory restore is reported as a store.
    if (info.address != FACTORY_RESTORE_REGISTER) {
        Say(name + ": parameters stored (the controller echoed the command; it keeps its "
                   "parameters over a power cycle)");
        return 0;
    }
    // The tables are read again, so that the comparison below sets the new values against those
    // saved in before.
    if (int status = readTables())
        return status;
    int changed = 0;
    // Counts the registers that now differ from before, leaving out command registers, whose own
    // value changed by being written.
    for (const ComparedRegister &r : CompareWithController(before))
        changed += r.differs && !IsCommandRegister(r.info.address);
    Say(name + ": factory settings restored: " + Plural(changed, "parameter") + " changed");
    return 0;
}

// "LABEL=VALUE": the register and the value, each checked; nothing is sent before.
int prepareSet(JobContext &job) {
    const std::string &given = job.options.file;
    // The last '=' splits the text, so "A=B=3" gives the name "A=B" and the value "3".
    size_t equals = given.rfind('=');
    std::string name = Trimmed(given.substr(0, equals));
    std::string value = Trimmed(given.substr(equals + 1));
    std::string error;
    if (!FindRegister(name, true, &job.target, &error))
        return Fail(EXIT_USAGE, error);
    if (!decimalNumber(value, &job.value))
        return Fail(EXIT_USAGE, "\"" + value +
                                    "\" is not a decimal number (such as 3.2 or -5, with a point); "
                                    "nothing sent");
    ValueCheck check = CheckValue(job.target, job.value);
    // A value that cannot be sent is refused even with --force; an unusual one only without it.
    if (!check.sendable())
        return Fail(EXIT_USAGE, registerName(job.target) + ": " + check.why + "; nothing sent");
    if (check.verdict == ValueVerdict::Unusual && !job.options.force)
        return Fail(EXIT_USAGE, registerName(job.target) + ": " + check.why +
                                    "; nothing sent (add --force to write it all the same)");
    return 0;
}

// A restore's file: every value it would write held to the one check first.
int checkFileValues(const JobContext &job) {
    FileValueProblems problems = CheckFileValues(job.file);
    // Each problem is printed on its own indented line after the summary.
    auto listed = [](const std::vector<std::string> &lines) {
        std::string text;
        for (const std::string &line : lines)
            text += "\n  " + line;
        return text;
    };
    // Refused values stop the restore whatever --force says; nothing has been sent at this point.
    if (!problems.refused.empty())
        return Fail(EXIT_USAGE, job.options.file + ": " + Plural(problems.refused.size(), "value") +
                                    " cannot be written to the controller; nothing sent:" +
                                    listed(problems.refused));
    if (!problems.unusual.empty() && !job.options.force)
        return Fail(EXIT_USAGE, job.options.file + ": " + Plural(problems.unusual.size(), "value") +
                                    " outside the usual range; nothing sent (add --force to "
                                    "restore them all the same):" +
                                    listed(problems.unusual));
    return 0;
}

} // namespace

int PrepareJob(JobContext &job) {
    const AppOptions &o = job.options;
    std::string error, target;
    switch (o.job) {
    case Job::Compare:
    case Job::Restore:
        if (!ReadParameterFile(o.file, &job.file, &error))
            return Fail(EXIT_USAGE, error);
        for (const std::string &warning : job.file.warnings)
            Say("Note: " + o.file + ": " + warning);
        // Only a restore checks the file's values; a compare writes nothing, so reading the file
        // is enough.
        return o.job == Job::Restore ? checkFileValues(job) : 0;
    case Job::Backup:
        if (!SaveTarget(o.file, &target, &error))
            return Fail(EXIT_USAGE, "cannot save there: " + error);
        return 0;
    case Job::Record:
        // The locale and the target are checked before the port opens, so a bad --csv-locale costs
        // no waiting.
        if (!CsvFormat::KnownLocale(o.csvLocale))
            return Fail(EXIT_USAGE, "--csv-locale " + o.csvLocale +
                                        ": no such locale; give one such as de_DE, fr_FR or C");
        if (!SaveTarget(o.file, &target, &error))
            return Fail(EXIT_USAGE, "cannot save there: " + error);
        return 0;
    case Job::Get:
        if (!FindRegister(Trimmed(o.file), false, &job.target, &error))
            return Fail(EXIT_USAGE, error);
        return 0;
    case Job::Set:
        return prepareSet(job);
    case Job::None:
    case Job::Diff:
    case Job::Find:
    case Job::Report:
    case Job::Test: // PrepareTestJob
        break;
    }
    return 0;
}

int BackupJob(JobContext &job) {
    if (int status = readTables()) {
        // The file is written only after the tables are read, so a stop during the read leaves it
        // untouched.
        if (status == StoppedStatus())
            Say("Stopped: nothing saved, " + job.options.file + " is as it was");
        return status;
    }
    std::string error;
    // The file is written from the tables just read, together with the device's name.
    if (!WriteParameterFile(job.options.file, job.device, &error))
        return Fail(EXIT_SAVE_FAILED, "not saved: " + error);
    // The count is the parameter catalogue's size: one for each bound record.
    Say("Saved " + std::to_string(ParameterCatalogue().size()) + " parameters to " +
        job.options.file);
    return 0;
}

int CompareJob(JobContext &job) {
    if (int status = readTables())
        return status;
    int differ = 0;
    std::vector<ComparedRegister> rows = CompareWithController(job.file);
    for (const ComparedRegister &r : rows)
        if (r.differs) {
            ++differ;
            Say("differs: " + valueLine(r));
        }
    std::string missing = MissingText(job.file);
    if (!missing.empty())
        Say("Not compared: " + missing);
    Say(std::to_string(differ) + " of " + std::to_string(rows.size()) + " parameters " +
        (differ == 1 ? "differs" : "differ") + " from " + job.options.file);
    return differ ? EXIT_DIFFERENT : 0;
}

int RestoreJob(JobContext &job) {
    if (int status = readTables())
        return status;
    std::vector<ComparedRegister> chosen;
    for (const ComparedRegister &r : CompareWithController(job.file)) {
        // Differing test and command registers are printed but never written; registers equal to
        // the file's values are skipped.
        if (r.differs && IsTestOrCommandRegister(r.info.address))
            Say("left alone (test or command register): " + valueLine(r));
        else if (r.differs)
            chosen.push_back(r);
    }
    std::string missing = MissingText(job.file);
    if (!missing.empty())
        Say("Left as they are: " + missing);
    if (chosen.empty()) {
        Say(std::string("Nothing to restore: the controller holds the file's values") +
            (job.options.store ? "; nothing stored" : ""));
        return 0;
    }
    // What the controller holds now is kept first: the restore can be undone.
    std::string error;
    // An empty name means the snapshot failed, and at that point nothing has been written yet.
    std::string snapshot = SaveSnapshot(job.device, &error);
    if (snapshot.empty())
        return Fail(EXIT_SAVE_FAILED,
                    "nothing restored: the controller's parameters could not be kept first (" +
                        error + ")");
    Say("The controller's parameters as they were are kept in " + snapshot);
    Restore restore;
    restore.start(chosen, job.options.store);
    int ended = RunToEnd(restore, restoreProgress);
    // On a stop or a lost port, the restore is abandoned; the lines it reached are still printed
    // below.
    if (ended != 0)
        restore.abandon();
    int verified = 0;
    for (const Restore::Line &line : restore.lines()) {
        Say(std::to_string(line.reg.info.address) + " " + line.reg.info.label + " = " +
            line.reg.info.displayText(line.reg.fileRaw) + ": " + line.outcome);
        // Only lines read back as the file's value count as restored.
        verified += line.verified;
    }
    if (!restore.storeOutcome().empty())
        Say(restore.storeOutcome());
    Say((ended == StoppedStatus() ? "Stopped: restored " : "Restored ") + std::to_string(verified) +
        " of " + std::to_string(chosen.size()) + " registers from " + job.options.file);
    if (ended != 0)
        return ended;
    // With --store, the store must report an outcome starting with "stored"; without --store, no
    // store is needed.
    bool stored = !job.options.store || restore.storeOutcome().rfind("stored", 0) == 0;
    // Every write verified and the store done (when asked) give 0; anything else gives
    // EXIT_WRITE_FAILED.
    return restore.allVerified() && stored ? 0 : EXIT_WRITE_FAILED;
}

int RecordJob(JobContext &job) {
    const AppOptions &o = job.options;
    Recorder recorder;
    std::string error;
    if (!recorder.start(o.file, &error, CsvFormat::ForLocale(o.csvLocale)))
        return Fail(EXIT_SAVE_FAILED, error);
    Say("Recording the live data to " + o.file + " for " + ShortNumber(o.seconds) + " s ...");
    bool terminal = isatty(STDOUT_FILENO);
    long long start = MonotonicClockMs();
    // Fractional seconds are truncated to milliseconds, for example 2.5 s gives 2500 ms.
    long long end = start + static_cast<long long>(o.seconds * 1000);
    long long shownAt = 0;
    int status = 0;
    std::string why;
    while (MonotonicClockMs() < end) {
        // The pause comes first, so each pass adds about 50 ms of readings before the update.
        JobPause(50);
        // A write failure to the CSV file ends the job at once, saying how much was kept.
        if (!recorder.update(&error))
            return Fail(EXIT_SAVE_FAILED, error + " (" + recorder.summary() + " kept)");
        if (JobStopped()) {
            status = StoppedStatus();
            break;
        }
        if (JobPortLost(&why)) {
            status = Fail(EXIT_NO_ANSWER, "the port was lost: " + why);
            break;
        }
        long long now = MonotonicClockMs();
        // Progress shows only on a terminal, at most once a second, redrawn in place with '\r'.
        // shownAt starts at 0, so it shows on the first pass. Seconds left round up: 1500 ms left
        // shows 2.
        if (terminal && now - shownAt >= 1000) { // progress for the one watching
            shownAt = now;
            std::printf("\r%llu rows, %lld s left   ",
                        static_cast<unsigned long long>(recorder.rows()), (end - now + 999) / 1000);
            std::fflush(stdout);
        }
    }
    // Even after a stop or a lost port, the rows gathered get a last update and the file is
    // closed. If that last update fails, stop is not called.
    bool whole = recorder.update(&error) && recorder.stop(&error);
    // Ends the progress line that '\r' kept redrawing.
    if (terminal)
        std::printf("\n");
    if (!whole)
        return Fail(EXIT_SAVE_FAILED, error + " (" + recorder.summary() + " kept)");
    // A stopped recording still reports its rows and how long it ran. The status returned is 0,
    // the stopped status or the lost port's.
    if (status == StoppedStatus())
        Say("Stopped after " + ShortNumber((MonotonicClockMs() - start) / 1000.0) +
            " s: recorded " + recorder.summary());
    else
        Say("Recorded " + recorder.summary());
    return status;
}

int GetJob(JobContext &job) {
    const RegisterInfo &info = job.target;
    if (int status = readTableOf(info))
        return status;
    // readTableOf has just refreshed the item's value from the controller.
    double raw = info.item->value;
    std::string meaning = info.meaning(raw); // a ring's or a switch's words for it
    Say(std::to_string(info.address) + " " + info.label + " = " + info.displayText(raw) +
        (meaning.empty() ? "" : ": " + meaning) + " (raw " + rawText(raw) + ")");
    return 0;
}

int SetJob(JobContext &job) {
    const RegisterInfo &info = job.target;
    ValueCheck check = CheckValue(info, job.value);
    // Only a nonzero value sent to the factory-restore register restores; 0 gives no command.
    bool factoryRestore = info.address == FACTORY_RESTORE_REGISTER && check.raw != 0;
    ParameterFile before; // the controller's parameters before a factory restore
    if (factoryRestore) {
        // The parameters it replaces are kept first, as the window keeps them.
        if (int status = readTables())
            return status;
        std::string error;
        std::string snapshot = SaveSnapshot(job.device, &error);
        if (snapshot.empty())
            return Fail(EXIT_SAVE_FAILED, "nothing sent: the controller's parameters could "
                                          "not be kept first (" +
                                              error + ")");
        Say("The controller's parameters as they were are kept in " + snapshot);
        // The tables were just read, so before holds the controller's values ahead of the restore,
        // for counting changes afterwards.
        before = ParametersNow();
    }
    RegisterWrites write;
    // check.raw is the page-unit entry converted to the register's raw value by CheckValue.
    write.start({{info.address, check.raw}});
    if (int status = RunToEnd(write)) {
        if (status == StoppedStatus())
            Say(std::string("Stopped: ") + (write.sentAlready(0)
                                                ? "the write went out, its answer not awaited"
                                                : "nothing sent"));
        return status;
    }
    const WriteOutcome &outcome = write.outcomes()[0];
    std::string name = registerName(info);
    if (!outcome.written())
        return Fail(EXIT_WRITE_FAILED, name + " = " +
                                           EntryText(info.table, info.record, job.value) + ": " +
                                           outcome.text());
    // A command register clears itself once the command is done: its echo is the answer,
    // and what the command did is read from the parameters.
    if (IsCommandRegister(info.address))
        return commandDone(info, check.raw, before);
    if (int status = readTableOf(info))
        return status;
    double now = info.item->value;
    // The read-back value is truncated to an int, and the value sent is narrowed to int16_t before
    // the two are compared.
    if (TruncatedInt(now) != static_cast<int16_t>(check.raw))
        return Fail(EXIT_WRITE_FAILED, name + ": written, but reads back " + info.displayText(now) +
                                           " (raw " + rawText(now) + ")");
    Say(name + " = " + info.displayText(now) + " written (raw " + rawText(now) + ")" +
        (check.note.empty() ? "" : "; " + check.note));
    return 0;
}

int ReportOfController(JobContext &job) {
    if (int status = readTables())
        return status;
    std::string port = job.device;
    for (const SerialPortInfo &info : SerialPorts())
        if (info.device == job.device && !info.description.empty())
            port += " — " + info.description;
    return ReportJob(job.options, port);
}
