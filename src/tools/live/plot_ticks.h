// Where the plots put their labelled ticks: at round values (1, 2 or 5 times a power of
// ten for values; whole seconds, minutes and their usual fractions for time), as many as
// the room allows.
#pragma once

#include <string>
#include <vector>

// The smallest round step that puts at most maxTicks steps across span.
double NiceStep(double span, int maxTicks);
// The same for seconds: 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1 h.
double NiceTimeStep(double spanSeconds, int maxTicks);
// The multiples of step from `from` to `to`, both included.
std::vector<double> TicksBetween(double from, double to, double step);
// Decimals a label needs to tell ticks step apart (0 for whole steps, at most 4).
int DecimalsFor(double step);
// "30 s", "2 min", "1 min 30 s", "0.5 s".
std::string DurationText(long long ms);
