/*
 * Turns qentool's command line into an AppOptions in one pass over argv, then checks how the
 * options combine. Each argument is tried against the job table and the other option names.
 * Options that take a value go through takeValue, which accepts both "--name=value" and "--name
 * value". Options that belong to one job may come before or after it, so the loop only records
 * that they were seen; check tests the combinations once every argument is known. A request for
 * --help or --version skips check.
 */
#include "tools/cli/options.h"

#include "platform/network_ports.h"
#include "platform/rs232lib.h"

#include <cmath>
#include <cstdlib>

namespace {

// One job flag and the Job it selects; ParseOptions scans jobOptions with matches, so each entry
// also matches its "--name=VALUE" form.
struct JobOption {
    const char *name;
    Job job;
};
const JobOption jobOptions[] = {
    {"--backup", Job::Backup}, {"--compare", Job::Compare}, {"--restore", Job::Restore},
    {"--record", Job::Record}, {"--get", Job::Get},         {"--set", Job::Set},
    {"--diff", Job::Diff},     {"--report", Job::Report},   {"--test", Job::Test},
};

// The jobs that need no controller: they work on files only.
bool offline(const AppOptions &o) {
    // --diff reads two files, and --report reads a file only when --from gives one, otherwise it
    // reads the controller; check uses this to demand a port or to refuse --port auto.
    return o.job == Job::Diff || (o.job == Job::Report && !o.from.empty());
}

// "--port DEV" or "--port=DEV": the value, or false when none is given.
bool takeValue(int argc, char *argv[], int &i, const std::string &name, std::string *value) {
    std::string arg = argv[i];
    // rfind at position 0 is a prefix test: "--port=/dev/ttyUSB0" yields "/dev/ttyUSB0", while
    // "--port=" yields an empty value and fails.
    if (arg.rfind(name + "=", 0) == 0) {
        *value = arg.substr(name.size() + 1);
        return !value->empty();
    }
    // Otherwise the next argument is the value; a missing or empty one fails, and i is stepped
    // past the value so the loop does not read it as an option.
    if (i + 1 >= argc || argv[i + 1][0] == '\0')
        return false;
    *value = argv[++i];
    return true;
}

// An exact name or the name followed by "=", so "--portal" does not match "--port" but "--port=x"
// does.
bool matches(const std::string &arg, const std::string &name) {
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

// Runs after the whole command line is parsed, so a rule holds whatever the order of the
// arguments; the first broken rule sets error and returns false. The *Given flags come from
// ParseOptions because the value alone does not tell whether the option was written.
bool check(const AppOptions &o, bool storeGiven, bool secondsGiven, bool localeGiven,
           std::string *error) {
    if (o.force && o.job != Job::Set && o.job != Job::Restore) {
        *error = "--force goes with --set or --restore";
        return false;
    }
    // Every controller job needs somewhere to find the controller: a --port device, --port auto or
    // --demo; --find and the file-only jobs do not.
    if (o.job != Job::None && o.job != Job::Find && !offline(o) && o.ports.empty() && !o.autoPort &&
        !o.demo) {
        *error = "a job needs the controller's port: --port DEVICE, --port auto (or --demo)";
        return false;
    }
    // Without a job the window starts, and auto is only resolved for a job.
    if (o.autoPort && o.job == Job::None) {
        *error = "--port auto goes with a job (--backup FILE, ...); in the window, COM "
                 "CONFIGURE's \"Find controller\" finds the port";
        return false;
    }
    // --find may take listed --port devices, but not auto; a file-only job takes no auto port
    // either.
    if (o.autoPort && (o.job == Job::Find || offline(o))) {
        *error = o.job == Job::Find ? "--find tries every port itself; leave out --port auto"
                                    : "this job reads files only; it needs no port";
        return false;
    }
    if (!o.against.empty() && o.job != Job::Report) {
        *error = "--against goes with --report";
        return false;
    }
    if (!o.from.empty() && o.job != Job::Report) {
        *error = "--from goes with --report";
        return false;
    }
    if (!o.openRecording.empty() && o.job != Job::None) {
        *error = "--open shows a recording in the window; it goes with no job";
        return false;
    }
    // seconds stays 0 when --seconds is absent, because ParseOptions refuses any value that is not
    // above 0.
    if (o.job == Job::Record && !(o.seconds > 0)) {
        *error = "--record needs --seconds N, how long to record";
        return false;
    }
    if (secondsGiven && o.job != Job::Record) {
        *error = "--seconds goes with --record";
        return false;
    }
    if (localeGiven && o.job != Job::Record) {
        *error = "--csv-locale goes with --record";
        return false;
    }
    if (storeGiven && o.job != Job::Restore) {
        *error = "--store goes with --restore";
        return false;
    }
    return true;
}

} // namespace

// Returns false with error set at the first problem; options may then be half filled. testGiven
// marks --serial, --operator, --junit or --results, which are only checked against --test after
// the loop.
bool ParseOptions(int argc, char *argv[], AppOptions *options, std::string *error) {
    bool storeGiven = false, secondsGiven = false, localeGiven = false, testGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        const JobOption *job = nullptr;
        // job is left null for any argument that is not one of the table's job flags.
        for (const JobOption &j : jobOptions)
            if (matches(arg, j.name))
                job = &j;
        // "-p" is taken only as a separate word followed by its device; "--port" also takes
        // "--port=DEV".
        if (arg == "-p" || matches(arg, "--port")) {
            if (!takeValue(argc, argv, i, arg == "-p" ? "-p" : "--port", &value)) {
                *error = arg + " needs a device, for example --port /dev/ttyUSB0";
                return false;
            }
            std::string why;
            // "auto" only sets the flag and adds no port. An address that IsNetworkPort recognises
            // but ParseNetworkAddress rejects fails with the parser's reason. Anything else is
            // kept as written, in order, with no check that the device exists.
            if (value == "auto")
                options->autoPort = true;
            else if (IsNetworkPort(value) &&
                     ParseNetworkAddress(value, &why).kind == NetworkKind::None) {
                *error = why;
                return false;
            } else
                options->ports.push_back(value);
        } else if (arg == "--find") {
            // --find is not in jobOptions because it takes no value, but it keeps the one-job rule
            // the same way.
            if (options->job != Job::None) {
                *error = "one job at a time: " + arg + " comes after another";
                return false;
            }
            options->job = Job::Find;
        } else if (job && ((job->job == Job::Report && options->job == Job::Test) ||
                           (job->job == Job::Test && options->job == Job::Report))) {
            // --report with --test: the run's own report, in either order.
            if (!takeValue(argc, argv, i, job->name, &value)) {
                *error = std::string(job->name) + " needs a file";
                return false;
            }
            // When --test follows --report, the earlier --report has already made Report the job
            // and stored its PDF in file. That value moves to testReport. For example, "--report
            // r.pdf --test p.json" ends with file "p.json", testReport "r.pdf" and job Test, the
            // same as "--test p.json --report r.pdf".
            if (job->job == Job::Test) {
                options->testReport = options->file;
                options->file = value;
                options->job = Job::Test;
            } else {
                options->testReport = value;
            }
        } else if (job) {
            if (options->job != Job::None) {
                *error = "one job at a time: " + arg + " comes after another";
                return false;
            }
            // The message names what each job expects after its flag.
            if (!takeValue(argc, argv, i, job->name, &value)) {
                *error =
                    std::string(job->name) +
                    (job->job == Job::Get    ? " needs a register: --get 2609, or its label"
                     : job->job == Job::Set  ? " needs a register and a value: --set 2609=3.2"
                     : job->job == Job::Diff ? " needs two parameter files: --diff A.json B.json"
                                             : " needs a file");
                return false;
            }
            // --diff takes B as the plain next argument. One starting with "--" is refused, so a
            // following option is never read as a file. "--diff=A.json B.json" works too.
            if (job->job == Job::Diff) {
                if (i + 1 >= argc || argv[i + 1][0] == '\0' ||
                    std::string(argv[i + 1]).rfind("--", 0) == 0) {
                    *error = "--diff needs two parameter files: --diff A.json B.json";
                    return false;
                }
                options->secondFile = argv[++i];
            }
            // --set only checks that the text has an '='; register and value are split and checked
            // later by the job.
            if (job->job == Job::Set && value.find('=') == std::string::npos) {
                *error = "--set needs a register and a value: --set 2609=3.2 (or LABEL=VALUE)";
                return false;
            }
            options->job = job->job;
            // file holds the text after every job flag, so for --get it is the register and for
            // --set the whole "REG=VALUE".
            options->file = value;
        } else if (matches(arg, "--seconds")) {
            // strtod must use the whole text, so "5s" is refused. NaN fails the "> 0" test and
            // "1e400" becomes infinity and fails isfinite; "2.5" is kept. seconds is assigned
            // before these tests, but a failure returns false at once.
            char *end = nullptr;
            if (!takeValue(argc, argv, i, "--seconds", &value) ||
                (options->seconds = std::strtod(value.c_str(), &end), *end != '\0') ||
                !(options->seconds > 0) || !std::isfinite(options->seconds)) {
                *error = "--seconds needs a number of seconds above 0";
                return false;
            }
            secondsGiven = true;
        } else if (matches(arg, "--turnaround")) {
            char *end = nullptr;
            long ms = 0;
            // Base 10, the whole text, 0 to 1000: "-5", "1001" and "10ms" are refused, and the
            // range makes the cast to int exact.
            if (!takeValue(argc, argv, i, "--turnaround", &value) ||
                (ms = std::strtol(value.c_str(), &end, 10), *end != '\0') || ms < 0 || ms > 1000) {
                *error = "--turnaround needs a number of milliseconds from 0 to 1000";
                return false;
            }
            options->turnaroundMs = static_cast<int>(ms);
        } else if (matches(arg, "--csv-locale")) {
            if (!takeValue(argc, argv, i, "--csv-locale", &value)) {
                *error = "--csv-locale needs a locale: C, or for example de_DE";
                return false;
            }
            // The locale name is stored unchecked; localeGiven lets check tie it to --record.
            options->csvLocale = value;
            localeGiven = true;
        } else if (matches(arg, "--against") || matches(arg, "--from") || matches(arg, "--open")) {
            // name is the argument up to any '=', so both forms share takeValue and the messages.
            // The conditional picks which member, as an lvalue, gets the value.
            std::string name = arg.substr(0, arg.find('='));
            if (!takeValue(argc, argv, i, name, &value)) {
                *error = name + (name == "--open" ? " needs a recording: --open ride.csv"
                                                  : " needs a parameter file (JSON)");
                return false;
            }
            (name == "--against" ? options->against
             : name == "--from"  ? options->from
                                 : options->openRecording) = value;
        } else if (matches(arg, "--serial") || matches(arg, "--operator") ||
                   matches(arg, "--junit") || matches(arg, "--results")) {
            // The same pattern for the four test options; all of them set testGiven.
            std::string name = arg.substr(0, arg.find('='));
            if (!takeValue(argc, argv, i, name, &value)) {
                *error = name + (name == "--serial"     ? " needs the unit's serial number"
                                 : name == "--operator" ? " needs the operator's name"
                                 : name == "--junit"    ? " needs a file: --junit result.xml"
                                                        : " needs a database: a file, or "
                                                          "postgresql://USER@HOST/DATABASE");
                return false;
            }
            (name == "--serial"     ? options->serial
             : name == "--operator" ? options->operatorName
             : name == "--junit"    ? options->junit
                                    : options->results) = value;
            testGiven = true;
        } else if (arg == "--force") {
            options->force = true;
        } else if (arg == "--store") {
            // Sets both the option and the local that check uses to tie --store to --restore.
            options->store = storeGiven = true;
        } else if (arg == "--connect") {
            options->connect = true;
        } else if (arg == "--demo") {
            options->demo = true;
        } else if (arg == "--fast") {
            options->fast = true;
        } else if (arg == "--help" || arg == "-h") {
            options->help = true;
        } else if (arg == "--version") {
            options->version = true;
        } else {
            *error = "unknown option: " + arg;
            return false;
        }
    }
    // Tested here rather than in check because check does not receive testGiven; --help and
    // --version skip it like the other rules.
    if (testGiven && options->job != Job::Test && !options->help && !options->version) {
        *error = "--serial, --operator, --junit and --results go with --test";
        return false;
    }
    // With --help or --version, check is not run at all, so such a request succeeds even when the
    // other options conflict.
    return options->help || options->version ||
           check(*options, storeGiven, secondsGiven, localeGiven, error);
}

const char *UsageText() {
    // A string literal, so the pointer stays valid for the program's life.
    return "Usage: qentool [--port DEVICE]... [--connect] [--demo] [--fast] [--turnaround MS]\n"
           "       qentool --port DEVICE --backup FILE\n"
           "       qentool --port DEVICE --compare FILE\n"
           "       qentool --port DEVICE --restore FILE [--store] [--force]\n"
           "       qentool --port DEVICE --record FILE.csv --seconds N [--csv-locale NAME]\n"
           "       qentool --port DEVICE --get REGISTER\n"
           "       qentool --port DEVICE --set REGISTER=VALUE [--force]\n"
           "       qentool [--port DEVICE]... --find\n"
           "       qentool --diff A.json B.json\n"
           "       qentool --port DEVICE --report FILE.pdf [--against FILE.json]\n"
           "       qentool --report FILE.pdf --from FILE.json [--against FILE.json]\n"
           "       qentool --open FILE.csv\n"
           "       qentool --port DEVICE --test PLAN.json [--serial SN] [--operator NAME]\n"
           "               [--report FILE.pdf] [--junit FILE.xml] [--results DATABASE]\n"
           "\n"
           "Service and configuration tool for the motor controller (Modbus RTU,\n"
           "slave 1, 19200 baud, 8 data bits, odd parity, 1 stop bit).\n"
           "\n"
           "  --port DEVICE  offer DEVICE (e.g. /dev/ttyUSB0) in \"COM SELECT\", before the\n"
           "                 serial devices found on the system; repeatable, the first\n"
           "                 is selected. A serial device server on the network:\n"
           "                 tcp://HOST:PORT (the serial bytes as they are) or\n"
           "                 rfc2217://HOST:PORT (Telnet COM-port control; the server's\n"
           "                 line is set to 19200 8O1); on a trusted network only, or\n"
           "                 through an SSH tunnel\n"
           "  --connect      once the window is up, open the selected port as\n"
           "                 \"Configure\" does\n"
           "  --demo         start the controller simulator (qensim, beside this\n"
           "                 program), select its device and connect; the simulator\n"
           "                 stops when qentool ends\n"
           "  --fast         fast live data: each reply is taken as soon as it is whole\n"
           "                 and the next request follows at once, about 20 readings a\n"
           "                 second at 19200 baud instead of about 2 (also on the TOOLS\n"
           "                 menu; also for the jobs)\n"
           "  --port auto    with a job: the first port where the controller answers\n"
           "                 (of the other --port devices given, else of the system's\n"
           "                 serial devices, USB adapters first, then the network ports\n"
           "                 added in the window), as --find finds it\n"
           "  --open FILE.csv\n"
           "                 show a recording made by qentool in the live-plots window\n"
           "                 (no port needed)\n"
           "  --turnaround MS\n"
           "                 keep at least MS of silence on the line before each request,\n"
           "                 for a controller slow to turn the RS-485 bus round (without\n"
           "                 it qentool keeps 3.5 characters, and learns a longer silence,\n"
           "                 up to 20 ms, from requests left unanswered right after a reply)\n"
           "  --help         show this text\n"
           "  --version      show the version\n"
           "\n"
           "Jobs, done without a window (no display needed), then the program ends:\n"
           "  --backup FILE    read every parameter from the controller into FILE (JSON)\n"
           "  --compare FILE   list the parameters that differ between FILE and the\n"
           "                   controller\n"
           "  --restore FILE   write the parameters that differ (not the test and command\n"
           "                   registers 2650-2662), read them back, report each\n"
           "  --store          with --restore: then store them in the controller, so it\n"
           "                   keeps them over a power cycle (only if all were verified)\n"
           "  --record FILE.csv --seconds N\n"
           "                   record the live data for N seconds, a row a reading\n"
           "  --csv-locale NAME\n"
           "                   with --record: numbers as the locale writes them; where it\n"
           "                   writes a decimal comma (de_DE, fr_FR, ...), \"1,5\" between\n"
           "                   semicolons (default C: \"1.5\" between commas)\n"
           "  --get REGISTER   read one register (its address, or its label as the page\n"
           "                   shows it) and print it in the page's units and raw\n"
           "  --set REGISTER=VALUE\n"
           "                   write one parameter, VALUE a decimal number in the page's\n"
           "                   units (no hexadecimal), after the same checks as its \"OK\";\n"
           "                   then read it back\n"
           "  --force          with --set or --restore: write a value outside the\n"
           "                   parameter's usual range too (the register must still hold it)\n"
           "  --find           try each port (the --port devices given, else the system's\n"
           "                   serial devices, USB adapters first): open it at 19200 8O1,\n"
           "                   send the password and read the first parameter table; list\n"
           "                   each with its answer. Ports another program holds are\n"
           "                   named and left alone; nothing but the password is written\n"
           "  --diff A.json B.json\n"
           "                   list the registers two parameter files hold differently\n"
           "                   (no port needed)\n"
           "  --report FILE.pdf\n"
           "                   a PDF of the controller's parameters, page by page, with\n"
           "                   label, value, unit and raw\n"
           "  --from FILE.json with --report: of the file's parameters (no port needed)\n"
           "  --against FILE.json\n"
           "                   with --report: the registers that differ from the file\n"
           "                   first, highlighted\n"
           "  --test PLAN.json run a test plan (docs/TEST_PLANS.md) on the controller, a\n"
           "                   line a step; whatever ends it, the controller is put back\n"
           "                   in normal run, test enable off, set-points 0, and read back.\n"
           "                   The run is kept in the results database\n"
           "  --serial SN, --operator NAME\n"
           "                   with --test: the unit's serial number, who tests it\n"
           "  --junit FILE.xml with --test: the run as a JUnit file too\n"
           "  --report FILE.pdf\n"
           "                   with --test: the run as a PDF report\n"
           "  --results DATABASE\n"
           "                   with --test: a SQLite file, or postgresql://USER@HOST/DB\n"
           "                   (default: results.sqlite in qentool's data folder)\n"
           "\n"
           "The file is read and checked before the port is opened. SIGINT or SIGTERM ends a\n"
           "job within a second: what was done is said (a recording keeps its rows, a\n"
           "restore says what was and was not written and stores nothing), exit status\n"
           "130 or 143. A port lost during a job ends it with status 4.\n"
           "\n"
           "Exit status: 0 done (for --compare and --diff: no difference); 1 --compare or\n"
           "--diff found differences; 2 the command line, the file or a value is wrong\n"
           "(nothing sent); 3 the port cannot be opened (--find, --port auto: no\n"
           "controller answered); 4 the controller does not answer (not within 10 s, 5 s\n"
           "through a network port, or a read failed), or the port was lost; 5 a write\n"
           "was refused, unanswered or read back different; 6 a file could not be saved\n"
           "whole (the backup, the recording, the report, or the snapshot kept before a\n"
           "restore or a factory restore, which is then not done; the old file is left as\n"
           "it was); 130 or 143 ended by SIGINT or SIGTERM. --test: 0 pass, 1 fail, 2 a\n"
           "plan refused, 6 its report or JUnit file not saved, 7 UNIT LEFT IN TEST MODE\n"
           "(its safe state not confirmed).\n";
}
