// Timing choices beside the system, off by default.
//
// Fast live data: a reply ends as soon as the length its request implies has come (a
// frame gap of silence ends one whose length nothing implies), and the communication
// loop waits on the port instead of sleeping 100 ms a pass. Everything else stays: the
// order of requests, one request outstanding, the passwords, the flags, the frame
// silence and the lamps' pace.
//
// Where we set the rhythm (fast live data, and the command-line jobs, which have no
// panels) the link also recovers from a lossy line: time-outs fitted to the line, table
// reads and parameter writes tried again, the password ahead of a request that could make
// it late. The default rhythm with the panels is the system's own, unchanged.
#pragma once

void SetFastLiveData(bool on);
bool FastLiveData();

// The command-line jobs run the link (their engine has no panels).
void SetJobsRhythm(bool on);
// Fast live data or the jobs: the link recovers from losses.
bool LinkRecovers();

// A silence the controller needs before each request, longer than the line's frame gap
// (a slow RS-485 turnaround); 0: the frame gap alone.
void SetLineTurnaroundMs(int ms);
int LineTurnaroundMs();
