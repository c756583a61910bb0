// The controller's safe state after a test: normal run, test enable off, the set-points at
// 0, the angle taken from the hall sensors again and the hall-fault mask off. Written
// through the link's queue and read back from the controller; tried a second time before
// a run says the unit is left in test mode.
#pragma once

#include "tools/workshop/transfers.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The registers and the values the safe state gives them, in the order they are written
// (the mode first, so no set-point acts on its way to 0).
const std::vector<std::pair<int, int>> &SafeStateRegisters();

class SafeState {
  public:
    void start();
    // true once the state is verified or given up on.
    bool poll();
    bool confirmed() const { return confirmed_; }
    // "safe state verified: normal run, test enable off, set-points 0", or why not.
    const std::string &text() const { return text_; }

  private:
    enum class Phase { Idle, Writing, Reading, Done };
    void readBack();

    Phase phase_ = Phase::Idle;
    int tries_ = 0;
    std::unique_ptr<RegisterWrites> writes_;
    RequestTicket read_ = 0;
    bool confirmed_ = false;
    std::string text_;
};
