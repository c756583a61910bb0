// What the status bar says, worked out from the link's facts: the port, the link's state,
// the active faults and what became of the last parameter write. No Qt here: the texts
// are tested headless.
#pragma once

#include "journal/link_journal.h"
#include "registers/live_records.h"
#include "serial/link.h"
#include "tools/common/catalogue.h"
#include "tools/link/write_tracker.h"

#include <string>
#include <vector>

// A live reading older than this no longer counts as live.
constexpr long long LIVE_STALE_AFTER_MS = 2500;

// Where the port stands, as the reconnect watcher knows it.
enum class PortStatus {
    Closed, // never opened, closed by the user, or an open that failed
    Open,
    Lost,      // a read or write failed; waiting for the adapter to return
    Reopening, // the adapter is back and is being opened again
};

struct LinkFacts {
    long long nowMs = 0;
    PortStatus port = PortStatus::Closed;
    bool passwordAccepted = false;
    JournalCounters counters;
    int lastRefusal = 0;      // the last refused reply's result code, 0 if the last one was good
    bool networkPort = false; // reached through a serial device server, not an adapter
};

struct LinkState {
    std::string text;
    bool live = false;      // the live readings are current
    bool answering = false; // the controller answers (a parameter read counts too)
};

LinkState DescribeLink(const LinkFacts &facts);

// The reply time-out a request started now would have: "2000 ms (the system's)", or
// "105 ms (fitted to the line)".
std::string ReplyTimeoutText(const Link &link);

// "/dev/ttyUSB0 — FT232R USB UART", or "simulator (demo)".
std::string PortText(const std::string &device, const std::string &description, bool demo);

// "2 faults: overVolt, hall fault" or "no faults", from the three fault words. Reserved
// rows are named with their row number.
std::string FaultSummary(const int words[FAULT_WORD_COUNT]);
// The row (from 1) of the first fault lit, 0 if none.
int FirstFaultRow(const int words[FAULT_WORD_COUNT]);
// The three fault words as the live table holds them now.
void FaultWordsNow(int words[FAULT_WORD_COUNT]);

// What became of the last parameter write, read from the journal as it grows.
class WriteReport {
  public:
    // Takes the journal entries written since the last call into account.
    void update();
    // "Throttle max volt = 3.00 V written", "Over volt: refused by the controller (illegal
    // data value)", ...; "" before any write.
    const std::string &lastWrite() const { return text_; }
    // An "OK" refused before sending: "Throttle max volt: not sent, 11 V does not fit ...".
    void refused(const std::string &label, const std::string &why) {
        text_ = label + ": not sent, " + why;
    }
    // Another word on the writes ("Restore factory settings: not sent (cancelled) ...").
    void note(const std::string &text) { text_ = text; }
    // Writes still waiting, and for what: "1 write waits for a port to be opened
    // (COMMUNICATION): Over volt = 2.00"; "" when none waits. Writes dropped as the port went are
    // named: "not sent: the port was lost — Over volt = 59.00 V".
    std::string pending(bool portOpen);

  private:
    std::vector<RegisterInfo> catalogue_;
    WriteTracker tracker_;
    std::string droppedWhy_;
    std::string text_;
};
