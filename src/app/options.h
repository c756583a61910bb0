// Command line of qentool.
#pragma once

#include <string>
#include <vector>

// A job done headless, without a window, after which the program ends.
enum class Job { None, Backup, Compare, Restore, Record, Get, Set };

struct AppOptions {
    std::vector<std::string> ports; // --port DEVICE, in order
    bool connect = false;           // --connect
    bool demo = false;              // --demo
    bool fast = false;              // --fast: fast live data from the start
    int turnaroundMs = 0;           // --turnaround MS: the least silence before a request
    bool help = false;
    bool version = false;
    Job job = Job::None;         // --backup, --compare, --restore, --record, --get, --set
    std::string file;            // the job's file; for --get and --set what follows them
    bool store = false;          // --store, with --restore
    double seconds = 0;          // --seconds N, with --record
    std::string csvLocale = "C"; // --csv-locale NAME, with --record
};

// false with a message in error when the command line is not understood.
bool ParseOptions(int argc, char *argv[], AppOptions *options, std::string *error);
const char *UsageText();
