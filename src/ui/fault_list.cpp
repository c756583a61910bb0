/*
 * Holds the fault list's row texts as constant data: thirty named rows in bit order, each marked
 * fault or reserved, and one shared reserved row that answers for every other row number.
 */
#include "ui/fault_list.h"

#include <array>
#include <cstddef>

namespace {

constexpr FaultRow fault(const char *text) {
    return {text, false};
}
constexpr FaultRow reserved(const char *text) {
    return {text, true};
}

// Index i is row i + 1: entry 0 is bit 0 of the first fault word, and entry 16 is bit 0 of the
// second.
constexpr std::array<FaultRow, 30> namedRows = {
    fault("mosfet Fault"),
    fault("overVolt"),
    fault("lackVolt"),
    reserved("resved"),
    fault("mtOverTemp"),
    fault("ctOverTemp"),
    reserved("resved"),
    fault("overcurrent Fault"),
    fault("overLoad"),
    reserved("reseved"),
    fault("store faut"),
    fault("HALL test fault"),
    fault("hall fault"),
    reserved("reseved"),
    reserved("reseved"),
    reserved("reseved"),
    reserved("reseved"),
    fault("overSpeed"),
    reserved("reseved"),
    fault("blockprotect fault"),
    fault("unInitEeprom"),
    reserved("resvd"),
    reserved("resvd"),
    reserved("resvd"),
    fault("power up no finished"),
    fault("brake"),
    fault("anti-theft"),
    fault("reverse"),
    fault("release throttle err"),
    fault("throttle-err"),
};
constexpr FaultRow unnamed = reserved("resvd"); // rows 31 to 48

} // namespace

const FaultRow &FaultListRow(int row) {
    // Rows 1 to 30 index the array; 0, negatives and anything above 30 all get the shared reserved
    // row.
    if (row >= 1 && row <= static_cast<int>(namedRows.size()))
        return namedRows[static_cast<std::size_t>(row - 1)];
    return unnamed;
}
