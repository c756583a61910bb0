#include "tools/testplan/safe_state.h"

#include "registers/dataitem.h"
#include "registers/scaling.h"
#include "serial/link.h"
#include "tools/common/catalogue.h"

namespace {

constexpr int TRIES = 2;

} // namespace

const std::vector<std::pair<int, int>> &SafeStateRegisters() {
    static const std::vector<std::pair<int, int>> registers = {
        {2651, 0}, // control mode: normal run
        {2650, 0}, // test enable off
        {2652, 0}, // set-point current D
        {2656, 0}, // set-point current Q
        {2657, 0}, // set-point frequency
        {2659, 0}, // set-point voltage VD
        {2660, 0}, // set-point voltage VQ
        {2661, 0}, // set-point electrical angle
        {2658, 0}, // the angle from the hall sensors
        {2662, 0}, // hall faults not masked
    };
    return registers;
}

void SafeState::start() {
    ++tries_;
    std::vector<SavedRegister> writes;
    for (auto [address, value] : SafeStateRegisters())
        writes.push_back({address, value});
    writes_ = std::make_unique<RegisterWrites>();
    writes_->start(writes);
    phase_ = Phase::Writing;
}

// The table that holds them, read again: the values the controller holds now.
void SafeState::readBack() {
    RegisterInfo info;
    FindParameter(SafeStateRegisters().front().first, &info);
    const DataTable &table = parameterTables[info.table - 1];
    read_ = TheLink().submit(LinkRequest::read(table.items[0].address, table.count));
    phase_ = Phase::Reading;
}

bool SafeState::poll() {
    switch (phase_) {
    case Phase::Idle:
    case Phase::Done:
        return phase_ == Phase::Done;
    case Phase::Writing:
        if (!writes_->poll())
            return false;
        readBack(); // what did not go through shows in the read-back
        return false;
    case Phase::Reading:
        break;
    }
    std::optional<RequestOutcome> outcome = TheLink().takeOutcome(read_);
    if (!outcome)
        return false;
    std::string left;
    if (outcome->reason != OutcomeReason::Accepted) {
        left = "the read-back failed: " + outcome->text;
    } else {
        for (auto [address, value] : SafeStateRegisters()) {
            RegisterInfo info;
            FindParameter(address, &info);
            if (TruncatedInt(info.item->value) != value)
                left += (left.empty() ? "" : ", ") + std::to_string(address) + " " + info.label +
                        " reads " + info.displayText(info.item->value);
        }
    }
    if (left.empty()) {
        confirmed_ = true;
        text_ = "safe state verified: normal run, test enable off, set-points 0";
    } else if (tries_ < TRIES) {
        start();
        return false;
    } else {
        text_ = "safe state not confirmed after " + std::to_string(TRIES) + " tries: " + left;
    }
    phase_ = Phase::Done;
    return true;
}
