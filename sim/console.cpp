/*
 * Turns one typed line into one line of answer for the simulator. The line is split into words and
 * the first word picks the command. Registers are checked against IsControllerRegister before the
 * simulator is touched. Each error returns before any setter runs, so a refused command leaves the
 * simulator as it was. The two parsers accept only a whole word, so "12x" or "1.5" is refused
 * rather than read in part.
 */
#include "console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// A whole word as an integer (decimal, or 0x hexadecimal).
bool parseInt(const std::string &word, long *value) {
    // An empty word would parse as 0 with end at the terminator, so it is refused here first.
    if (word.empty())
        return false;
    // Base 0 lets strtol choose the base from the prefix: 0x for hexadecimal, and a leading 0 for
    // octal, so "010" reads as 8.
    char *end = nullptr;
    *value = std::strtol(word.c_str(), &end, 0);
    // Trailing characters leave end pointing at them. Out-of-range text clamps to LONG_MAX or
    // LONG_MIN, which the callers' range checks then turn away.
    return end && *end == '\0';
}

// A whole word as a finite decimal number.
bool parseNumber(const std::string &word, double *value) {
    if (word.empty())
        return false;
    char *end = nullptr;
    *value = std::strtod(word.c_str(), &end);
    // isfinite turns away "inf", "nan" and values that overflow to HUGE_VAL.
    return end && *end == '\0' && std::isfinite(*value);
}

std::string registerError(const std::string &word) {
    // A missing word (empty arg) and a word that is not a register get different first halves.
    return "error: " +
           (word.empty() ? std::string("a register address is needed") : "no register " + word) +
           " (the controller has 2548-2562, 2568-2574, 2588-2603, 2608-2613, 2628-2638, "
           "2648-2662, 2748-2773 and 5185)";
}

// ", password written 4 times, 9.9 to 10.1 s apart".
std::string passwordWrites(const qensim::Simulator &sim) {
    // Collects the time of every function-6 write to 5185 in the order requests() gives them.
    std::vector<long long> at;
    for (const qensim::Request &r : sim.requests())
        if (r.function == 6 && r.address == 5185)
            at.push_back(r.atMs);
    std::string text = ", password written " + std::to_string(at.size()) + " times";
    if (at.size() < 2)
        return text;
    // Gaps are taken between neighbours. For times 0, 9900 and 20000 the gaps are 9900 and 10100,
    // printed as "9.9 to 10.1 s apart".
    long long shortest = at[1] - at[0], longest = shortest;
    for (size_t i = 2; i < at.size(); ++i) {
        shortest = std::min(shortest, at[i] - at[i - 1]);
        longest = std::max(longest, at[i] - at[i - 1]);
    }
    char apart[64];
    std::snprintf(apart, sizeof apart, ", %.1f to %.1f s apart", shortest / 1000.0,
                  longest / 1000.0);
    return text + apart;
}

} // namespace

const char *const ConsoleHelp =
    "Commands, one a line:\n"
    "  get ADDRESS            print a register\n"
    "  set ADDRESS VALUE      set a register, -32768 to 65535 (e.g. set 2762 1 raises fault\n"
    "                         bit 0)\n"
    "  freeze | thaw          stop or restart the live data's movement\n"
    "  fault MODE [EVERY]     change the fault injection (none, drop, delay, split, corrupt,\n"
    "                         other-slave, exception, silent)\n"
    "  refuse ADDRESS | accept ADDRESS\n"
    "                         refuse writes to a register (exception 3), or take them again\n"
    "  lock                   forget the password\n"
    "  defect hall N | defect current-offset A | defect no-safe-state | defect none\n"
    "                         make the unit defective: hall input N (1-3) stuck low, the\n"
    "                         D current read A amperes off, test enable off not taken\n"
    "  unplug | replug        the cable goes away / comes back (under --link)\n"
    "  stats                  what the line carried: requests, those lost within the\n"
    "                         bus turnaround, the shortest silence before a request\n"
    "  help                   this list\n";

std::string RunConsoleCommand(qensim::Simulator &sim, const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    // Splitting on any whitespace means extra spaces and tabs between words don't matter.
    for (std::string word; in >> word;)
        words.push_back(word);
    // A blank line answers with an empty string, which main prints nothing for.
    if (words.empty())
        return {};
    const std::string &verb = words[0];
    // A missing word reads as empty, so every parse below fails cleanly instead of indexing past
    // the end.
    auto arg = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
    long address = 0, value = 0;
    if (verb == "get" || verb == "set") {
        if (!parseInt(arg(1), &address) || !qensim::IsControllerRegister(static_cast<int>(address)))
            return registerError(arg(1));
        if (verb == "set") {
            if (!parseInt(arg(2), &value) || value < -32768 || value > 65535)
                return "error: set " + arg(1) + " needs a value from -32768 to 65535";
            // -32768..65535 covers both signed and unsigned 16-bit words: -1 is stored as 65535.
            sim.setReg(static_cast<int>(address), static_cast<uint16_t>(value));
        }
        // The answer reads the word back as signed, so "set 2600 65535" answers "2600=-1". The
        // address is printed in decimal even when typed as 0x.
        return std::to_string(address) + "=" +
               std::to_string(static_cast<int16_t>(sim.reg(static_cast<int>(address))));
    }
    if (verb == "refuse" || verb == "accept") {
        if (!parseInt(arg(1), &address) || !qensim::IsControllerRegister(static_cast<int>(address)))
            return registerError(arg(1));
        sim.refuseWrites(static_cast<int>(address), verb == "refuse");
        return (verb == "refuse" ? "writes refused: " : "writes taken: ") + arg(1);
    }
    if (verb == "fault") {
        qensim::Fault fault;
        long every = 1;
        if (!qensim::ParseFault(arg(1), &fault))
            return "error: unknown fault \"" + arg(1) +
                   "\" (none, drop, delay, split, corrupt, other-slave, exception, silent)";
        // EVERY is parsed only when a third word is given; otherwise it stays 1.
        if (words.size() > 2 && (!parseInt(arg(2), &every) || every < 1))
            return "error: EVERY must be a whole number from 1 up";
        sim.setFault(fault, static_cast<int>(every));
        return std::string("fault ") + qensim::FaultName(fault);
    }
    if (verb == "freeze" || verb == "thaw") {
        sim.freezeLiveData(verb == "freeze");
        return verb == "freeze" ? "live data frozen" : "live data moving";
    }
    if (verb == "defect") {
        // Starts from the defects already set, so each defect command adds to the others; only
        // "none" clears them all.
        qensim::Controller::Defects d = sim.defects();
        double amps = 0;
        if (arg(1) == "hall" && parseInt(arg(2), &value) && value >= 1 && value <= 3)
            d.hallStuck = static_cast<int>(value);
        else if (arg(1) == "current-offset" && parseNumber(arg(2), &amps))
            d.currentOffsetA = amps;
        else if (arg(1) == "no-safe-state")
            d.noSafeState = true;
        else if (arg(1) == "none")
            d = {};
        else
            return "error: defect hall N (1-3), current-offset AMPERES, no-safe-state or none";
        sim.setDefects(d);
        // Echoes the words after "defect". For "defect hall 2", find gives 0, and 0+7 skips
        // "defect " to leave "hall 2".
        return "defect: " + line.substr(line.find("defect") + 7);
    }
    if (verb == "lock") {
        sim.lock();
        return "locked: waiting for the password";
    }
    if (verb == "unplug") {
        sim.unplug();
        return "unplugged";
    }
    if (verb == "replug") {
        sim.replug();
        // After a replug the answer is the device path from devicePath().
        return sim.devicePath();
    }
    if (verb == "stats") {
        qensim::WireStats w = sim.wireStats();
        char shortest[32];
        std::snprintf(shortest, sizeof shortest, "%.2f", w.shortestGapMs);
        return "requests " + std::to_string(w.requests) + ", lost within the turnaround " +
               std::to_string(w.ignored) + ", replies " + std::to_string(w.replies) +
               ", sooner than 3.5 characters " + std::to_string(w.underFrameGap) +
               ", shortest silence before a request " +
               (w.shortestGapMs < 0 ? std::string("-") : std::string(shortest) + " ms") +
               passwordWrites(sim) + ", line set to " + sim.lineSettings();
    }
    if (verb == "help")
        return ConsoleHelp;
    return "error: unknown command \"" + verb + "\" (help lists them)";
}
