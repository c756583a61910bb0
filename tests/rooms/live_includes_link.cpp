// The same file of the live room including a header of the link room, which live links:
// it builds (so the refusal above is the arrow's, not a broken build).
#include "tools/link/live_readings.h"

int LiveUsesTheLink() {
    return static_cast<int>(sizeof(LiveReading));
}
