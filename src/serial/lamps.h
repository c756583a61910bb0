// The activity lamps of the main window. The communication thread says what each lamp
// should show; the UI thread shows it (at once when the caller is the UI thread itself).
#pragma once

// One lamp's blink: while active, lit in 3 steps of every 11 (phase 0 to 10); otherwise
// dark with its phase reset. With fast live data a step is taken once every 100 ms.
void BlinkLamp(int lamp, bool active, int &phase);
// Both lamps dark (a port lost or closed).
void DarkenLamps();
