// The settings of an open line, handed to the link as one value when a port is opened.
#pragma once

struct LineSettings {
    int port = 0; // 1 to 20
    long baud = 19200;
    int parity = 1; // 0 none, 1 odd, 2 even
    int dataBits = 8;
    int stopBits = 1;

    // The time one character takes (start, data, parity and stop bits), in microseconds,
    // rounded up.
    long long characterUs() const;
    // The silence that must come between two frames: 3.5 characters, never under 1750 us.
    long long frameGapUs() const;
};
