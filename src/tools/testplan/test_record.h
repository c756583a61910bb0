// What a test run leaves: who ran which plan on which unit, when, each step's measured
// value against its limits with the readings behind it, and the verdict, the safe state's
// included. Written to the results database, the JUnit file and the terminal.
#pragma once

#include <string>
#include <vector>

enum class StepVerdict { Pass, Fail, Aborted, NotRun };

struct StepRecord {
    std::string name;
    std::string kind; // "write", "measure", ...
    StepVerdict verdict = StepVerdict::NotRun;
    bool hasValue = false; // settle and measure: the value judged
    double value = 0;
    bool hasLimits = false;
    double low = 0;
    double high = 0;
    std::string unit;
    std::string detail; // "mean 48.02 V over 10 readings", "refused by the controller ..."
    std::vector<double> readings;
    long long durationMs = 0;
};

struct TestRecord {
    std::string runId; // a UUID: the same run in every database it reaches
    std::string planName;
    std::string planVersion;
    std::string planHash;
    std::string planPath;
    std::string serial;
    std::string operatorName;
    std::string station; // the host name
    std::string port;
    std::string started; // ISO 8601, UTC
    std::string ended;
    long long durationMs = 0;
    std::vector<StepRecord> steps;
    bool aborted = false;
    std::string abortedWhy;
    bool safeStateConfirmed = false;
    std::string safeStateText; // "safe state verified", or why it could not be
    std::string snapshot;      // the controller's parameters kept before the first write

    bool passed() const; // every step passed, nothing aborted
    // "PASS", "FAIL", "ABORTED", each followed by " — UNIT LEFT IN TEST MODE" when the safe
    // state was not confirmed.
    std::string verdict() const;
};

const char *StepVerdictText(StepVerdict verdict); // "pass", "FAIL", "aborted", "not run"
// Now, as ISO 8601 in UTC with milliseconds.
std::string IsoTimeNow();
// A new run's record: a fresh run id, this station's host name.
TestRecord NewTestRecord(const std::string &serial, const std::string &operatorName,
                         const std::string &port, const std::string &snapshot);
