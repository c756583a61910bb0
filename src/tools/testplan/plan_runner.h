// Runs a test plan on the engine, step by step, through the link's queue and the live
// readings of its journal; never waits itself (poll() looks at what has happened), so the
// command line polls it from its job thread and a window from the UI thread. Whatever ends
// the run (its last step, a failed step, an abort), the runner puts the controller back in
// its safe state (normal run, test enable off, every set-point 0) and reads it back.
#pragma once

#include "tools/testplan/safe_state.h"
#include "tools/testplan/test_plan.h"
#include "tools/testplan/test_record.h"
#include "tools/workshop/transfers.h"

#include "registers/dataitem.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class PlanRunner {
  public:
    explicit PlanRunner(const TestPlan &plan, TestRecord record);
    // true once the run has ended (its record complete, the safe state tried).
    bool poll();
    // Ends the run now (Esc, a signal): the step at hand is marked aborted with why, then
    // the safe state.
    void abort(const std::string &why);
    // The run cannot go on and nothing more can be sent (the program is ending): the step
    // at hand is aborted, the run ends now, its safe state not confirmed.
    void abandon(const std::string &why);
    // The operator confirmed the prompt at hand (Enter).
    void confirm();
    // The prompt waiting for the operator, or "".
    std::string promptWaiting() const;
    // The link lost its port: the run is aborted, and the safe state waits (up to 60 s)
    // for the port to be open again.
    void portLost(const std::string &why);
    bool waitingForPort() const;

    const TestRecord &record() const { return record_; }
    // The step running now (its index), or the plan's size once the steps are over.
    size_t stepAt() const { return at_; }
    // Whether the steps are still being run (not the safe state, not done).
    bool runningSteps() const { return phase_ == Phase::Steps; }
    // The latest live value the step at hand looks at ("48.02 V"), or "".
    const std::string &liveText() const { return liveText_; }

  private:
    enum class Phase { Steps, WaitingForPort, SafeState, Done };
    using Words = std::array<int16_t, DATAITEM_OR_NUM>;
    void beginStep();
    bool pollStep(); // true when the step at hand has its verdict
    void endStep(StepVerdict verdict, const std::string &detail);
    bool takeReadings(); // true when a reading gave the step its verdict
    bool judgeLive(double value);
    bool judgeFaults(const Words &words);
    bool judgeHall(const Words &words);
    void startSafeState();
    bool safeStatePolled(); // true once the safe state is verified or given up on
    void finish();

    TestPlan plan_;
    TestRecord record_;
    Phase phase_ = Phase::Steps;
    size_t at_ = 0;
    long long startedMs_ = 0;
    long long stepStartedMs_ = 0;
    long long lastReadingMs_ = 0;
    long long lostAtMs_ = 0;
    bool portCameBack_ = false;
    bool stepBegun_ = false;
    bool confirmed_ = false;
    std::unique_ptr<RegisterWrites> write_;
    uint64_t seen_ = 0;          // the journal read so far
    std::vector<double> values_; // the step's readings, in its unit
    int inBand_ = 0;             // settle: readings in a row within the band
    std::vector<int> hallSeen_;  // expect_hall_sequence: the hall states seen, in order
    int hallLast_ = -1;
    int hallRun_ = 0; // positions passed in order so far
    int hallDir_ = 1; // 1 forwards, 5 backwards (steps round the six)
    std::string liveText_;
    SafeState safe_;
};
