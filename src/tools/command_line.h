// The command-line jobs (--backup, --compare, --restore, --record): the whole program
// runs headless, with no window, its port opened as "Configure" does; the job waits for
// the live data, does its work on the same engine, prints its progress and a one-line
// result, and ends the program with its exit status.
#pragma once

#include "app/options.h"

// Exit statuses of the jobs.
constexpr int EXIT_DIFFERENT = 1;    // --compare: the file and the controller differ
constexpr int EXIT_USAGE = 2;        // the command line or the file is wrong
constexpr int EXIT_NO_PORT = 3;      // the port cannot be opened
constexpr int EXIT_NO_ANSWER = 4;    // not live within 10 s, or a read failed
constexpr int EXIT_WRITE_FAILED = 5; // a write refused, unanswered or read back different
constexpr int EXIT_RECORD_FAILED = 6;

// Runs the job with the program headless (argc/argv go to WinMain); its exit status.
int RunCommandLineJob(const AppOptions &options, int argc, char *argv[]);
