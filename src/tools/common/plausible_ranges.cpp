/*
 * Holds, for each parameter address, a usual range in the page's units with a one-line reason, in
 * a constant table grouped by parameter page, and finds one by address. PlausibleRangeOf scans the
 * table from the top and returns a pointer into it; the table has static storage, so the pointer
 * stays valid for the program's life and the bounds never change at run time. Addresses the table
 * does not list give nullptr.
 */
#include "tools/common/plausible_ranges.h"

#include <iterator>

namespace {

// One table row: the register address and the range kept for it. Every row gives both bounds and
// the reason, so the defaults in PlausibleRange never apply here. Rows whose scale is unknown, and
// the loop gains, take 0 to 32767, the largest signed 16-bit value, so only negatives fall
// outside.
struct Entry {
    // Matched exactly against the address asked for; each address appears once, so the scan's
    // first hit is the only one.
    int address;
    // Bounds are in the page's units, not raw register values, and low is negative where a test
    // current, frequency or voltage can run either way: -300 to 300 for the test currents, -100 to
    // 100 for the test voltages.
    PlausibleRange range;
};

// One line each: the register, its usual range in the page's units, and why.
// clang-format off
const Entry ranges[] = {
    // BASIC
    {2548, {15, 100, "a 24 V pack empties near 20 V, a 72 V one charges to 84 V; 15-100 V leaves a margin"}},
    {2549, {15, 100, "the cut-off lies below the pack's nominal 24-72 V, never under 15 V"}},
    {2550, {20, 100, "a full 72 V pack is 84 V and regeneration adds a little; 100 V is the class's limit"}},
    {2551, {0, 150, "the battery current of e-bikes and scooters stays under 150 A"}},
    {2552, {0, 150, "the boost battery current, as the battery current"}},
    {2553, {0, 400, "phase currents run two to three times the battery's: under 400 A"}},
    {2554, {0, 500, "the protection trips above the largest phase current, under 500 A"}},
    {2555, {0, 400, "an overload phase current, as the largest phase current"}},
    {2556, {0, 600, "an overload lasts seconds to minutes: at most 10 minutes"}},
    {2557, {0, 400, "a blocked motor's phase current, as the largest phase current"}},
    {2558, {0, 10000, "a blocked motor is noticed within seconds: at most 10 s"}},
    {2559, {0, 300, "the rated phase current lies below the largest, under 300 A"}},
    {2560, {0, 150, "a battery current limit, as the battery current"}},
    {2561, {0, 400, "an overload phase current, as the largest phase current"}},
    {2562, {0, 600, "an overload lasts seconds to minutes: at most 10 minutes"}},
    // TEMP
    {2568, {30, 150, "power transistors are rated to 150 degrees; below 30 a summer day trips it"}},
    {2569, {30, 150, "the controller's restart temperature, within its shut-down range"}},
    {2570, {30, 150, "the controller's current-limit temperature, within its shut-down range"}},
    {2571, {30, 200, "motor windings are rated to 180-200 degrees (class H); below 30 trips at once"}},
    {2572, {30, 200, "the motor's restart temperature, within its shut-down range"}},
    {2573, {30, 200, "the motor's current-limit temperature, within its shut-down range"}},
    {2574, {0, 1, "a switch: 0 or 1"}},
    // FUNC
    {2588, {0, 1, "a switch: 0 or 1"}},
    {2589, {0, 1, "a switch: 0 or 1"}},
    {2590, {0, 1, "a switch: 0 or 1"}},
    {2591, {0, 2, "the ring's choices 0-2"}},
    {2592, {0, 3, "the ring's choices 0-3"}},
    {2593, {0, 1, "a switch: 0 or 1"}},
    {2594, {0, 1, "a switch: 0 or 1"}},
    {2595, {0, 1, "a switch: 0 or 1"}},
    {2596, {0, 100, "a share of full speed: 0-100 %"}},
    {2597, {0, 1, "a switch: 0 or 1"}},
    {2598, {0, 200, "the flux-weakening current is a part of the phase current, under 200 A"}},
    {2599, {0, 300, "a braking phase current stays below the driving one, under 300 A"}},
    {2600, {0, 1, "a switch: 0 or 1"}},
    {2601, {0, 100, "the charge current into the pack while coasting, under 100 A"}},
    {2602, {0, 5000, "hub motors turn under 1500 rpm, mid-drives under 5000 rpm"}},
    {2603, {0, 1, "a coefficient from 0 to 1.0, as its label says"}},
    // THROTTLE
    {2608, {0, 5, "a throttle's signal lies within its 5 V supply"}},
    {2609, {0, 5, "a throttle's signal lies within its 5 V supply"}},
    {2610, {0, 10000, "a ramp of up to 10 s to full throttle"}},
    {2611, {0, 10000, "a ramp of up to 10 s from full throttle"}},
    {2612, {0, 5, "a throttle's signal lies within its 5 V supply"}},
    {2613, {0, 300, "a phase current at half throttle, under the largest one"}},
    // MOTOR
    {2628, {0, 5, "one of the six orders three hall wires can be in"}},
    {2629, {0, 359, "an angle of one turn: 0-359"}},
    {2630, {0, 1, "a direction: 0 or 1"}},
    {2631, {1, 50, "hub motors have up to about 30 pole pairs, other motors fewer"}},
    {2632, {0, 32767, "its scale is not known: only a negative value cannot be meant"}},
    {2633, {0, 32767, "its scale is not known: only a negative value cannot be meant"}},
    {2634, {0, 32767, "its scale is not known: only a negative value cannot be meant"}},
    {2635, {0, 2, "the ring's choices 0-2"}},
    {2636, {0, 100, "a share of full speed: 0-100 %"}},
    {2637, {0, 100, "a share of full speed: 0-100 %"}},
    {2638, {0, 100, "a share of full speed: 0-100 %"}},
    // DEBUG
    {2648, {0, 32767, "a loop gain: only a negative one cannot be meant"}},
    {2649, {0, 32767, "a loop gain: only a negative one cannot be meant"}},
    {2650, {0, 1, "a switch: 0 or 1"}},
    {2651, {0, 3, "the run modes 0-3"}},
    {2652, {-300, 300, "a test current within what a controller of this class drives"}},
    {2653, {0, 359, "an angle of one turn: 0-359 degrees"}},
    {2654, {0, 1, "a command: 0 or 1"}},
    {2655, {0, 1, "a command: 0 or 1"}},
    {2656, {-300, 300, "a test current within what a controller of this class drives"}},
    {2657, {-400, 400, "a motor's electrical frequency stays under 400 Hz at top speed"}},
    {2658, {0, 2, "the ring's choices 0-2"}},
    {2659, {-100, 100, "a test voltage within a 72 V class pack's"}},
    {2660, {-100, 100, "a test voltage within a 72 V class pack's"}},
    {2661, {0, 360, "an electrical angle of one turn"}},
    {2662, {0, 1, "a switch: 0 or 1"}},
};
// clang-format on

} // namespace

// Returns a pointer into the constant table itself, not a copy; the row's why string is a literal
// with static storage too.
const PlausibleRange *PlausibleRangeOf(int address) {
    // Rows run page by page in rising address order, but the scan relies on neither and simply
    // compares each address.
    for (const Entry &entry : ranges)
        if (entry.address == address)
            return &entry.range;
    // Gaps between the pages, such as 2563-2567 or 2575-2587, and anything outside 2548-2662, end
    // here.
    return nullptr;
}
