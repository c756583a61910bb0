// What each parameter usually holds on a 24-72 V e-bike or scooter controller, in the
// page's units: a value outside it is not refused (the register may hold it) but asked
// about once, or needs --force on the command line.
#pragma once

struct PlausibleRange {
    double low = 0;
    double high = 0;
    const char *why = ""; // why these bounds, in one line
};

// The usual range of the parameter at address; nullptr for an address that is none.
const PlausibleRange *PlausibleRangeOf(int address);
