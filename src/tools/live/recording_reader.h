// Reads back a recording the tool wrote (TOOLS -> "Record live data", --record): its
// readings with their times, to be shown again in the plots. Anything else (an older
// layout, a foreign CSV, a damaged row) is refused with the first line it cannot read.
#pragma once

#include "tools/link/live_readings.h"

#include <QByteArray>

#include <string>
#include <vector>

struct Recording {
    std::string path;
    // Each reading's time is its wall-clock moment (milliseconds since 1970, UTC).
    std::vector<LiveReading> readings;
    // Whether the readings had stopped before reading i (a pause much longer than usual).
    std::vector<bool> afterGap;
};

// The recording at path; false with "ride.csv, line 7: ..." when it cannot be read.
bool ReadRecording(const std::string &path, Recording *recording, std::string *error);
// The same from the file's bytes (path names it in the messages).
bool ParseRecording(QByteArray bytes, const std::string &path, Recording *recording,
                    std::string *error);

// The fields of one CSV line, quotes undone; false when a quote is left open.
bool SplitCsvLine(const std::string &line, char separator, std::vector<std::string> *fields);
