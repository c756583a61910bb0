// The command-line jobs on files alone, no port opened: --diff, and --report of a file
// (--report of the controller reads it first, then writes the same report).
#pragma once

#include "tools/cli/options.h"

#include <string>

int DiffJob(const AppOptions &options);
// The report of the parameters in source ("" for the controller's, read already), with
// --against's file if given. The file(s) are checked first.
int ReportJob(const AppOptions &options, const std::string &port);
// What the report job checks before the port opens: its target and --against's file.
int PrepareReport(const AppOptions &options);
