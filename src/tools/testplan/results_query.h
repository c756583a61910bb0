// What the results database says about a line's tests: the runs that match a search, the
// first-pass yield per plan and day, and for each measurement its values against its
// limits with the process capability (Cpk).
#pragma once

#include "tools/testplan/results_store.h"

#include <string>
#include <vector>

struct RunFilter {
    std::string serial;  // part of the serial number; "" any
    std::string plan;    // the plan's name; "" any
    std::string fromDay; // "2026-12-01" (UTC); "" from the first
    std::string toDay;   // the last day included; "" to the last
    std::string verdict; // "PASS", "FAIL", "ABORTED"; "" any
};

struct RunRow {
    std::string runId, started, serial, plan, planVersion, operatorName, station, verdict;
    long long durationMs = 0;
};

struct YieldRow {
    std::string plan;
    std::string day;
    int units = 0;     // serial numbers first tested that day with the plan
    int firstPass = 0; // of them, passed on their first run
    double percent() const { return units ? 100.0 * firstPass / units : 0.0; }
};

struct Measurement {
    std::string plan, step, unit;
    bool hasLimits = false;
    double low = 0, high = 0;
    std::vector<double> values; // one a run, in run order
    double mean() const;
    double standardDeviation() const; // sample (n - 1)
    // min(high - mean, mean - low) / 3 sigma; false when it cannot be told (fewer than two
    // values, no spread, no limits).
    bool cpk(double *value) const;
};

// Newest first, at most limit rows.
std::vector<RunRow> FindRuns(ResultsStore &store, const RunFilter &filter, int limit,
                             std::string *why);
// Per plan and day, oldest first, over the runs that match the filter.
std::vector<YieldRow> FirstPassYield(ResultsStore &store, const RunFilter &filter,
                                     std::string *why);
// The measured steps (settle and measure) of the runs that match the filter.
std::vector<Measurement> Measurements(ResultsStore &store, const RunFilter &filter,
                                      std::string *why);
// The runs as CSV (one line a run, then its steps), for a spreadsheet.
std::string RunsCsv(ResultsStore &store, const RunFilter &filter, std::string *why);
