// Queries for tests only: the program itself never calls these.
#pragma once

#include <functional>

// Starts (or stops) counting the calls that change a control, refused ones included.
void CountUserInterfaceCalls(bool on);
// How many such calls were made while counting was on.
unsigned long long UserInterfaceCallCount();

// Told, on the calling thread, of every change to a control ("control", with its panel and
// control) and of every popup raised ("MessagePopup", "ShowPopupLater", with 0 and 0).
// Set while no other thread runs; empty: nobody is told.
using UserInterfaceCallWatcher = std::function<void(const char *call, int panel, int control)>;
void WatchUserInterfaceCalls(UserInterfaceCallWatcher watcher);
