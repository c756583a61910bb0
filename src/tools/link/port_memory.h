// The last port that opened, remembered between runs (QSettings, in the user's
// configuration folder), so "COM SELECT" offers it first next time when it is present;
// and the network ports the user added, listed again in every run.
#pragma once

#include <string>
#include <vector>

// The device last opened, "" if none is remembered.
std::string RememberedPort();
void RememberPort(const std::string &device);
// Selects the remembered device in "COM SELECT" if the system has it now. false if there
// is none to select.
bool PreselectRememberedPort();

// Network ports (tcp://HOST:PORT, rfc2217://HOST:PORT) the user added, newest first.
std::vector<std::string> RememberedNetworkPorts();
void RememberNetworkPort(const std::string &device);
// Puts the remembered network ports in the port table, so "COM SELECT" lists them.
void ListRememberedNetworkPorts();
