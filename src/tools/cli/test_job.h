// --test PLAN.json: a test plan run on the controller from the command line, a line a
// step; the plan checked whole and the results database reached before the port opens,
// the controller's parameters kept before the first write, the safe state put back and
// read back whatever ends the run, the run saved to the database (or kept locally until
// it can be sent) and, if asked, to a JUnit file.
#pragma once

#include "tools/cli/job_context.h"
#include "tools/testplan/test_plan.h"

// The exit status of a run whose safe state could not be confirmed.
constexpr int EXIT_UNIT_LEFT_IN_TEST_MODE = 7;

// Before the port opens: the plan read and checked, the database and the JUnit file's
// place checked. 0, or the failure's status (said).
int PrepareTestJob(JobContext &job, TestPlan *plan);
int TestJob(JobContext &job, const TestPlan &plan);
