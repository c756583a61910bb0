// Pseudo-terminal plumbing for the simulator.
#pragma once

#include <string>

// Creates a pseudo-terminal and returns our (master) end, non-blocking; the device path of
// the other end goes to devicePath. -1 with a reason in error on failure.
int OpenPseudoTerminal(std::string *devicePath, std::string *error);
// Raw mode: no echo, no line editing, no translation.
void MakeRaw(int fd);
// The line settings the other end set on the pseudo-terminal, as far as one shows them:
// "19200 baud, 8 data bits, 1 stop bit" (a pseudo-terminal keeps no parity).
std::string LineSettingsSet(int fd);
