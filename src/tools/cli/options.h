// Command line of qentool.
#pragma once

#include <string>
#include <vector>

// A job done headless, without a window, after which the program ends.
enum class Job { None, Backup, Compare, Restore, Record, Get, Set, Diff, Find, Report, Test };

struct AppOptions {
    std::vector<std::string> ports; // --port DEVICE, in order
    bool autoPort = false;          // --port auto: the job's port is the first that answers
    bool connect = false;           // --connect
    bool demo = false;              // --demo
    bool fast = false;              // --fast: fast live data from the start
    int turnaroundMs = 0;           // --turnaround MS: the least silence before a request
    bool help = false;
    bool version = false;
    Job job = Job::None;         // --backup, --compare, ..., --diff, --find, --report
    std::string file;            // the job's file; for --get and --set what follows them
    std::string secondFile;      // --diff A B: B
    std::string against;         // --against FILE.json, with --report
    std::string from;            // --from FILE.json, with --report: a file's, not the port's
    std::string openRecording;   // --open FILE.csv: a recording shown in the plots window
    bool store = false;          // --store, with --restore
    bool force = false;          // --force, with --set and --restore: write values outside
                                 // their usual range
    double seconds = 0;          // --seconds N, with --record
    std::string csvLocale = "C"; // --csv-locale NAME, with --record
    // With --test PLAN.json: the unit's serial number, the operator, the JUnit file, the
    // results database ("" for the default SQLite file).
    std::string serial;
    std::string operatorName;
    std::string junit;
    std::string results;
    std::string testReport; // --report R.pdf given with --test: the run as a PDF
};

// false with a message in error when the command line is not understood.
bool ParseOptions(int argc, char *argv[], AppOptions *options, std::string *error);
const char *UsageText();
