// Beside each parameter row's "OK" (on the parameter pages and the debug panel), a small
// mark of what became of its value: edited and not sent, waiting to be sent, written,
// refused (and why), no answer, not sent. Each says it in words in its tooltip and
// accessible name. A refused or unanswered write has its table read again, so the field
// shows what the controller holds.
#pragma once

#include "tools/link/write_tracker.h"
#include "ui/bindings.h"

#include <string>
#include <vector>

class QLabel;

class RowMarks {
  public:
    RowMarks(); // on the UI thread, with the panels on the Qt view

    // An "OK" refused before anything was sent.
    void refused(int table, int record, const std::string &why);
    // Follows the journal and the rows' fields; every tick of the tools.
    void tick();

    // What a row's mark says now ("" when it shows none), for tests.
    std::string markOf(int table, int record) const;

  private:
    enum class State { None, Edited, Waiting, Sent, Written, Refused, NoAnswer, NotSent };
    struct Mark {
        int table = 0;
        int record = 0;
        ControlRef field;
        Form form = Form::Real;
        QLabel *label = nullptr;
        State state = State::None;
        std::string text;
        int differing = 0;                    // ticks the field has differed from the record
        unsigned long long userEditsSeen = 0; // the user's changes of the field, as of when it
                                              // last agreed with the record
    };
    void show(Mark &mark, State state, const std::string &text);
    void follow(const WriteEvent &event);
    bool fieldDiffers(const Mark &mark) const;
    unsigned long long userEdits(const Mark &mark) const;

    std::vector<Mark> marks_;
    WriteTracker writes_;
};
