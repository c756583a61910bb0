// The command-line jobs themselves, on an open port (tools/command_line.h runs them).
#pragma once

#include "tools/cli/job_context.h"

// What a job can check before the port is opened (its file, where it saves, its register
// and value): 0, or the failure's status, said. Nothing is sent before this has passed.
int PrepareJob(JobContext &job);

int BackupJob(JobContext &job);
int CompareJob(JobContext &job);
int RestoreJob(JobContext &job);
int RecordJob(JobContext &job);
int GetJob(JobContext &job);
int SetJob(JobContext &job);
// --report of the controller: its six tables read, then the report written.
int ReportOfController(JobContext &job);
