// Queries for tests only: the program itself never calls these.
#pragma once

// Starts (or stops) counting the calls that change a control, refused ones included.
void CountUserInterfaceCalls(bool on);
// How many such calls were made while counting was on.
unsigned long long UserInterfaceCallCount();
