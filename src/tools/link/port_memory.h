// The last port that opened, remembered between runs (QSettings, in the user's
// configuration folder), so "COM SELECT" offers it first next time when it is present.
#pragma once

#include <string>

// The device last opened, "" if none is remembered.
std::string RememberedPort();
void RememberPort(const std::string &device);
// Selects the remembered device in "COM SELECT" if the system has it now. false if there
// is none to select.
bool PreselectRememberedPort();
