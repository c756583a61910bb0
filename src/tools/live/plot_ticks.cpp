/*
 * Picks tick steps and places ticks. NiceStep rounds to 1, 2 or 5 times a power of ten,
 * NiceTimeStep takes the first fitting entry of a fixed table, and TicksBetween lists multiples of
 * a step. DecimalsFor and DurationText format labels.
 */
#include "tools/live/plot_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double NiceStep(double span, int maxTicks) {
    if (!(span > 0) || maxTicks < 1)
        return 1;
    // For example, a span of 37 over 5 ticks gives rough 7.4 and power 1. The steps 1, 2 and 5 are
    // too small, so the step is 10. The 1e-9 tolerance lets an exact quotient accept itself
    // despite floating error.
    double rough = span / maxTicks;
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= rough * (1 - 1e-9))
            return m * power;
    return 10 * power;
}

double NiceTimeStep(double spanSeconds, int maxTicks) {
    static const double steps[] = {0.1, 0.2, 0.5, 1,   2,   5,    10,   15,  30,
                                   60,  120, 300, 600, 900, 1800, 3600, 7200};
    // A span that needs more than 7200 s per tick still gets 7200, so more than maxTicks ticks
    // appear.
    double rough = maxTicks < 1 ? spanSeconds : spanSeconds / maxTicks;
    for (double step : steps)
        if (step >= rough * (1 - 1e-9))
            return step;
    return steps[std::size(steps) - 1];
}

std::vector<double> TicksBetween(double from, double to, double step) {
    std::vector<double> ticks;
    // Gives no ticks for a step that is not positive, a reversed range, or more than 10000 steps.
    if (!(step > 0) || !(to >= from) || (to - from) / step > 10'000)
        return ticks;
    // Each tick is computed as n times step, not by repeated adding, so errors do not build up.
    // The tolerance keeps ends that fall on a multiple.
    for (double n = std::ceil(from / step - 1e-9); n * step <= to + step * 1e-9; ++n)
        ticks.push_back(n * step);
    return ticks;
}

int DecimalsFor(double step) {
    if (!(step > 0))
        return 0;
    // For example, step 0.05 gives -log10 of 1.30, which rounds up to 2 decimals. Step 10 gives
    // -1, which is clamped to 0.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 4);
}

std::string DurationText(long long ms) {
    // Under a minute, %g prints the exact seconds, so 1500 gives "1.5 s". From a minute on it
    // rounds to whole seconds, so 90400 gives "1 min 30 s" and 120000 gives "2 min".
    if (ms < 60'000) {
        char text[32];
        std::snprintf(text, sizeof text, "%g s", static_cast<double>(ms) / 1000.0);
        return text;
    }
    long long seconds = (ms + 500) / 1000;
    std::string text = std::to_string(seconds / 60) + " min";
    return seconds % 60 ? text + " " + std::to_string(seconds % 60) + " s" : text;
}
