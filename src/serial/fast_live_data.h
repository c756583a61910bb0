// Timing choices beside the system, off by default.
//
// Fast live data: a reply ends as soon as the length its request implies has come (a
// frame gap of silence ends one whose length nothing implies), and the communication
// loop waits on the port instead of sleeping 100 ms a pass. Everything else stays: the
// order of requests, one request outstanding, the passwords, the 2000 ms time-out, the
// flags, the frame silence and the lamps' pace.
#pragma once

void SetFastLiveData(bool on);
bool FastLiveData();

// A silence the controller needs before each request, longer than the line's frame gap
// (a slow RS-485 turnaround); 0: the frame gap alone.
void SetLineTurnaroundMs(int ms);
int LineTurnaroundMs();
