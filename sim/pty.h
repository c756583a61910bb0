// Pseudo-terminal plumbing for the simulator.
#pragma once

#include <string>

// Creates a pseudo-terminal and returns our (master) end, non-blocking; the device path of
// the other end goes to devicePath. -1 with a reason in error on failure.
int OpenPseudoTerminal(std::string *devicePath, std::string *error);
// Raw mode: no echo, no line editing, no translation.
void MakeRaw(int fd);
