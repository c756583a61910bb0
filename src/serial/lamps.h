// The activity lamps of the main window.
#pragma once

// One lamp's blink: while active, lit in 3 steps of every 11 (phase 0 to 10); otherwise
// dark with its phase reset. With fast live data a step is taken once every 100 ms.
void BlinkLamp(int lamp, bool active, int &phase);
