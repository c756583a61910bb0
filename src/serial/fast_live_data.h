// Fast live data: an opt-in rhythm for the communication loop, off by default. A reply
// ends as soon as the length its request implies has come (a 3.5-character silence ends
// one whose length nothing implies), and the loop waits on the port instead of sleeping
// 100 ms a pass. Everything else stays: the order of requests, one request outstanding,
// the password, the 2000 ms time-out, the flags, and the lamps' pace.
#pragma once

void SetFastLiveData(bool on);
bool FastLiveData();

// The time one character takes on a line of these settings (start, data, parity and stop
// bits), in microseconds.
long long CharacterUs(long baud, int parity, int dataBits, int stopBits);
// The silence that ends a frame of unknown length: 3.5 characters, never under 1750 us.
long long FrameGapUs(long baud, int parity, int dataBits, int stopBits);
// Both for the port as the settings panel last opened it.
long long OpenPortCharacterUs();
long long OpenPortFrameGapUs();

// Whether a lamp takes its blink step now: always in the default rhythm; in fast mode
// once every 100 ms, so the lamps blink at the pace they always have.
bool LampStepDue(int lamp);

// After a pass in fast mode: returns as soon as there is something to do (reply bytes, a
// silence to judge, the next request), and within 20 ms in any case so the loop still
// looks at its stop flag. With the port closed or the password not yet taken, it rests
// 100 ms, as the default pass does.
void WaitForTheLine();
