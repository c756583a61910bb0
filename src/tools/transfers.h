// Parameter transfers the tools make through the system's own path: table reads asked for
// with readFlag, writes made as an "OK" makes them (value, then writeFlag), each followed
// in the link journal to its outcome. They never wait themselves: poll() looks at what
// has happened, so the dialogs poll from the UI thread and the command-line modes from a
// worker thread.
#pragma once

#include "journal/link_journal.h"
#include "tools/parameter_file.h"

#include <cstdint>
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
    // Reads answered after the journal entry since count as fresh (0: all this run): only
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
        bool asked = false; // its request went out since start()
        bool answered = false;
        bool accepted = false;
    };
    std::vector<Table> tables_;
    uint64_t since_ = 0;
    long long startedMs_ = 0;
    std::string failure_;
};

enum class WriteResult { Pending, Written, Refused, Spoiled, NoAnswer, Lost };

struct WriteOutcome {
    int address = 0;
    int raw = 0;
    WriteResult result = WriteResult::Pending;
    int code = 0;             // the decoder's result code of a refused or spoiled answer
    std::string text() const; // "refused by the controller (illegal data value)"
};

// Register writes, each as an "OK" makes it.
class RegisterWrites {
  public:
    void start(const std::vector<SavedRegister> &writes);
    bool poll();
    const std::vector<WriteOutcome> &outcomes() const { return outcomes_; }
    int done() const;

  private:
    std::vector<WriteOutcome> outcomes_;
    std::vector<bool> sent_;
    uint64_t since_ = 0;
    long long startedMs_ = 0;
};
