// The simulator's commands on standard input: read and set registers, change the fault
// injection, lock, unplug and replug. Each line gets one line of answer; a command it
// cannot carry out changes nothing and says why.
#pragma once

#include "simulator.h"

#include <string>

std::string RunConsoleCommand(qensim::Simulator &sim, const std::string &line);
extern const char *const ConsoleHelp;
