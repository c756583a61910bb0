/*
 * Runs a value past the register's own checks from ui/entry_check, then past the parameter's usual
 * range; an entered value and a raw one from a file take the same path, and judged sets the final
 * verdict only after the first checks have passed.
 */
#include "tools/common/value_check.h"

#include "registers/scaling.h"
#include "tools/common/plausible_ranges.h"
#include "ui/entry_check.h"

#include <cmath>

namespace {

// The usual range, once the register and its rows have taken the value.
ValueCheck judged(const RegisterInfo &info, double shown, const std::string &asShown,
                  ValueCheck check) {
    const PlausibleRange *usual = PlausibleRangeOf(info.address);
    // A tolerance scaled to the value, so rounding in scaling does not make a value at a bound
    // unusual: shown 1000 gives a slack of 1e-6, and any value below 1 in size gives 1e-9.
    double slack = 1e-9 * std::max(1.0, std::fabs(shown));
    if (usual && (shown < usual->low - slack || shown > usual->high + slack)) {
        check.verdict = ValueVerdict::Unusual;
        check.why =
            asShown + " is outside the usual " + UsualRangeText(info) + " for " + info.label;
    } else {
        check.verdict = ValueVerdict::Fine;
    }
    return check;
}

} // namespace

std::string UsualRangeText(const RegisterInfo &info) {
    const PlausibleRange *usual = PlausibleRangeOf(info.address);
    if (!usual)
        return {};
    std::string text = ShortNumber(usual->low) + "–" + ShortNumber(usual->high);
    return info.unit.empty() ? text : text + " " + info.unit;
}

ValueCheck CheckValue(const RegisterInfo &info, double entered) {
    // The check starts as Refused, so each early return below leaves it unsendable with only why
    // set.
    ValueCheck check;
    EntryCheck entry = CheckRegisterEntry(info.table, info.record, entered);
    if (!entry.ok) {
        check.why = entry.why;
        return check;
    }
    check.raw = static_cast<int>(TruncatedWhole(entry.raw));
    check.note = entry.note;
    return judged(info, entered, EntryText(info.table, info.record, entered), check);
}

ValueCheck CheckSavedValue(const RegisterInfo &info, int raw) {
    ValueCheck check;
    // The raw word is held to the register's bounds before it is turned into the value it shows.
    EntryCheck bounds = CheckRaw(info.table, info.record, raw);
    if (!bounds.ok) {
        check.why = bounds.why;
        return check;
    }
    // Held to the rows as the value they would show: a ring's choice, a switch's 0 or 1.
    double shown = info.integer ? raw : info.display(raw);
    EntryCheck entry = CheckRegisterEntry(info.table, info.record, shown);
    if (!entry.ok) {
        check.why = entry.why;
        return check;
    }
    check.raw = raw;
    return judged(info, shown, info.displayText(raw), check);
}
