// The history of the fault bits: every set and clear of each of the 48 rows of the fault
// list, with its time, from the accepted live readings in the link journal, so a fault
// that came and went between two looks leaves a trace. Counts how often each was set.
#pragma once

#include "registers/live_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct FaultEvent {
    long long timeMs = 0; // the journal's (monotonic) time of the reading that showed it
    int row = 0;          // 1 to 48
    bool set = false;     // set, or cleared
};

class FaultHistory {
  public:
    // Takes the readings the journal has gathered since the last call; the new events.
    std::vector<FaultEvent> update();

    const std::vector<FaultEvent> &events() const { return events_; }
    // How often a row's fault was set.
    int timesSet(int row) const { return setCounts_[static_cast<size_t>(row - 1)]; }
    // Whether it is set in the latest reading.
    bool active(int row) const { return FaultRowLit(words_.data(), row); }
    // "fault name" for a row: its text, "row 4 (resved)" for a reserved one.
    static std::string NameOf(int row);
    // The history as lines of text, oldest first ("23:01:02.345  set      overVolt").
    std::vector<std::string> lines(bool activeOnly) const;

  private:
    uint64_t seen_ = 0;
    bool known_ = false; // a reading has been seen
    std::array<int, FAULT_WORD_COUNT> words_{};
    std::array<int, FAULT_ROW_COUNT> setCounts_{};
    std::vector<FaultEvent> events_;
};
