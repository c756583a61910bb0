// What became of each parameter write, read from the link journal as it grows: sent and
// waiting for its answer, written, refused, unanswered, or never sent. The status bar and
// the marks beside the rows' "OK" both follow it. A write tried again (where the link
// recovers from losses) stays Sent until its last try's outcome.
#pragma once

#include "journal/link_journal.h"

#include <string>
#include <vector>

enum class WriteState { Sent, Written, Refused, Spoiled, NoAnswer, NotSent };

struct WriteEvent {
    int address = 0;
    int word = 0;       // the 16-bit word sent (or that would have been)
    double entered = 0; // the record's value as it was written (raw units)
    WriteState state = WriteState::Sent;
    int result = 0;  // the decoder's result code of a reply
    std::string why; // NotSent, NoAnswer: "the port was lost"; Refused: the meaning
    int tries = 1;   // the try its outcome came at (2 or 3: tried again before)
};

class WriteTracker {
  public:
    // The write events the journal holds since the last call, oldest first.
    std::vector<WriteEvent> update();

  private:
    uint64_t seen_ = 0;
    bool awaiting_ = false; // a write went out and its outcome has not come yet
    JournalEntry write_;
};
