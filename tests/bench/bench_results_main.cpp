// Results database benchmark: N runs of the end-of-line plan's shape (18 steps, about 24
// readings behind each measurement) written one transaction each to SQLite and to a
// throwaway PostgreSQL; then the results window opened on 10,000 runs (the runs, the
// first-pass yield and every measurement's histogram and Cpk), offscreen.
//   build/tests/qen_bench_results 1000 10000
#include "support/postgres_server.h"
#include "tools/desktop/results_window.h"
#include "tools/testplan/results_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Builds run i deterministically from i and the shared generator. i / 2 makes two consecutive runs
// share a serial number: runs 6 and 7 both get SN-100003. Every tenth run, i = 0, 10, 20 and so
// on, gets the "bench check" plan.
TestRecord sampleRun(int i, std::mt19937 &random) {
    // Mean 10.0 A with a 0.08 spread, so the 9.7 to 10.3 limits lie 3.75 spreads away and a
    // failing value is rare.
    std::normal_distribution<double> current(10.0, 0.08);
    TestRecord r = NewTestRecord("SN-" + std::to_string(100000 + i / 2), "ann", "/dev/ttyUSB0", "");
    r.planName = i % 10 == 0 ? "bench check" : "end of line";
    r.planVersion = "1.0";
    r.planHash = std::string(64, 'a');
    // The day moves on every 400 runs and wraps after 28 days: run 800 gets day 3. The hour cycles
    // from 8 to 17.
    int day = 1 + (i / 400) % 28;
    char started[32];
    std::snprintf(started, sizeof started, "2026-11-%02dT%02d:%02d:%02d.000Z", day, 8 + i % 10,
                  i % 60, (i * 7) % 60);
    r.started = r.ended = started;
    r.durationMs = 15000;
    r.safeStateConfirmed = true;
    r.safeStateText = "safe state verified";
    for (int s = 0; s < 18; ++s) {
        StepRecord step;
        step.name = "step " + std::to_string(s + 1);
        // s % 3 == 0 picks steps 1, 4, 7, 10, 13 and 16, so six of the 18 steps are measurements.
        step.kind = s % 3 == 0 ? "measure" : "write";
        step.verdict = StepVerdict::Pass;
        if (step.kind == "measure") {
            step.hasValue = step.hasLimits = true;
            step.value = current(random);
            step.low = 9.7;
            step.high = 10.3;
            step.unit = "A";
            // The readings come from the same generator as the values, so the whole sequence
            // depends on the order of these calls.
            for (int k = 0; k < 24; ++k)
                step.readings.push_back(current(random));
            if (step.value < step.low || step.value > step.high)
                step.verdict = StepVerdict::Fail;
        }
        step.detail = "detail of step " + std::to_string(s + 1);
        r.steps.push_back(step);
    }
    return r;
}

// Returns the seconds spent saving count runs, or -1 with why filled in if parsing, opening or any
// save fails. Opening the store is not timed. The fixed seed gives every call the same runs.
double writeRuns(const std::string &url, int count, std::string *why) {
    ResultsLocation where;
    ResultsStore store;
    if (!ParseResultsLocation(url, &where, why) || !store.open(where, why))
        return -1;
    std::mt19937 random(7);
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < count; ++i)
        if (!store.save(sampleRun(i, random), why))
            return -1;
    return static_cast<double>(took.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv) {
    // Both variables are set before QApplication is built, so the run needs no display and writes
    // its settings into a temporary directory.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    int writes = argc > 1 ? std::atoi(argv[1]) : 1000;
    int shown = argc > 2 ? std::atoi(argv[2]) : 10000;
    QTemporaryDir dir;
    std::string why;
    std::string sqlite = dir.filePath("results.sqlite").toStdString();
    double sqliteSeconds = writeRuns(sqlite, writes, &why);
    std::printf("SQLite: %d runs (18 steps each) in %.2f s, %.2f ms a run%s\n", writes,
                sqliteSeconds, sqliteSeconds * 1000.0 / writes, why.c_str());
    PostgresServer postgres;
    if (postgres.start(&why)) {
        double pgSeconds = writeRuns(postgres.url(), writes, &why);
        std::printf("PostgreSQL (local, Unix socket): %d runs in %.2f s, %.2f ms a run%s\n", writes,
                    pgSeconds, pgSeconds * 1000.0 / writes, why.c_str());
    } else {
        std::printf("PostgreSQL: not started: %s\n", why.c_str());
    }
    std::string big = dir.filePath("big.sqlite").toStdString();
    // The outcome of this write is not checked; the window opens on whatever reached the file.
    writeRuns(big, shown, &why);
    // Points the "testplan/results" setting at the big database before the window is created.
    QSettings("qentool", "qentool").setValue("testplan/results", QString::fromStdString(big));
    ResultsWindow window(nullptr);
    QElapsedTimer took;
    took.start();
    // The time printed below covers the refresh, the show and one pass of event processing.
    window.refresh();
    window.show();
    app.processEvents();
    std::printf("results window on %d runs (%d steps): opened with the runs, the yield and the "
                "first histogram in %lld ms\n",
                shown, shown * 18, static_cast<long long>(took.elapsed()));
    return 0;
}
