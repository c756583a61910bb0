// Parameter transfers the tools make through the link's request queue: table reads and
// register writes, each with the typed outcome the link reports. They never wait
// themselves: poll() looks at what has happened, so the windows poll from the UI thread
// and the command-line jobs from a thread of their own.
#pragma once

#include "journal/link_journal.h"
#include "serial/link_request.h"
#include "tools/workshop/parameter_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether the controller answers now (live readings, or the parameter tables being read);
// if not, why not ("No answer for 4 s").
bool ControllerAnswers(std::string *why);
// Whether live readings come in now.
bool LiveReadingsComing(std::string *why);

// A fresh read of all six parameter tables.
class TableRead {
  public:
    TableRead() = default;
    TableRead(const TableRead &) = delete;
    TableRead &operator=(const TableRead &) = delete;
    ~TableRead() { cancel(); }
    // What was asked and not yet answered is not wanted any more.
    void cancel();
    // Reads accepted after the journal entry since count as fresh (0: all this run): only
    // the tables without one are asked for again.
    void start(uint64_t since);
    void start() { start(JournalNewestSeq()); }
    // true once every table has an outcome (or the time is up).
    bool poll();
    bool ok() const { return failure_.empty() && done() == 6; }
    // What went wrong first: "table BASIC (2548): no answer".
    const std::string &failure() const { return failure_; }
    int done() const;

  private:
    struct Table {
        int start = 0;
        int count = 0;
        RequestTicket ticket = 0;
        bool answered = false;
    };
    std::vector<Table> tables_;
    uint64_t seen_ = 0; // the journal read so far
    long long startedMs_ = 0;
    std::string failure_;
};

struct WriteOutcome {
    int address = 0;
    int raw = 0;
    std::optional<OutcomeReason> result; // the link's outcome; none while it is awaited
    int code = 0;                        // the decoder's result code of a refused or spoiled answer
    std::string why;                     // the link's words for it
    bool pending() const { return !result; }
    bool written() const { return result == OutcomeReason::Accepted; }
    std::string text() const; // "written", "refused by the controller (illegal data value)"
};

// Register writes through the link's queue, one request each, in order.
class RegisterWrites {
  public:
    RegisterWrites() = default;
    RegisterWrites(const RegisterWrites &) = delete;
    RegisterWrites &operator=(const RegisterWrites &) = delete;
    ~RegisterWrites() { cancel(); }
    void start(const std::vector<SavedRegister> &writes);
    bool poll();
    // The writes still waiting are not sent; one on the line is not waited for.
    void cancel();
    const std::vector<WriteOutcome> &outcomes() const { return outcomes_; }
    int done() const;
    // Whether write i has gone out to the controller (its outcome may still be pending).
    bool sentAlready(size_t i) const;

  private:
    std::vector<WriteOutcome> outcomes_;
    std::vector<RequestTicket> tickets_;
    long long startedMs_ = 0;
};
