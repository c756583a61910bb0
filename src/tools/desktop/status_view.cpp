/*
 * Works out what the status bar and the PARAMETER SET and DEBUG panels' status lines show. It
 * draws on the link facts passed in each tick, the journal's replies and the fault words now, and
 * keeps the result in view_. Its StaleMarking member looks up the panels when it is constructed,
 * so a StatusView is built after them. sayLastWrite lets a refused write show between ticks,
 * through the same path update uses.
 */
#include "tools/desktop/status_view.h"

#include "protocol/results.h"
#include "serial/fast_live_data.h"
#include "tools/desktop/panel_status_line.h"
#include "tools/desktop/status_bar.h"
#include "ui/panels.h"

#include "platform/qt_view.h"

#include <QBoxLayout>

StatusView::StatusView(QWidget *mainWindow) {
    bar_ = new StatusBar(mainWindow);
    if (auto *layout = qobject_cast<QBoxLayout *>(mainWindow->layout()))
        layout->addWidget(bar_);
    for (int panel : {panel_set, panel_debug})
        if (QWidget *widget = PanelWidget(panel))
            lines_.push_back(new PanelStatusLine(widget));
}

StatusView::~StatusView() {
    delete bar_; // with it what it has scheduled (a recording's summary left on it)
}

// The result of the last reply if it was refused, 0 if it was accepted.
int StatusView::lastRefusal() {
    // Only journal entries after refusalSeen_ are read, so each entry is looked at once across
    // calls. Each Reply sets refusal_ to its result if refused, or 0 if accepted; a timeout or a
    // port opening clears it. Example: a refused reply followed by an accepted one in one batch
    // leaves 0.
    for (const JournalEntry &e : JournalSince(refusalSeen_)) {
        refusalSeen_ = e.seq;
        if (e.event == JournalEvent::Reply)
            refusal_ = IsAcceptedResult(e.result) ? 0 : e.result;
        else if (e.event == JournalEvent::TimeOut || e.event == JournalEvent::PortOpened)
            refusal_ = 0;
    }
    return refusal_;
}

void StatusView::update(LinkFacts facts, const std::string &portText,
                        const std::string &reconnectNote, WriteReport &writes) {
    facts.lastRefusal = lastRefusal();
    LinkState state = DescribeLink(facts);
    live_ = state.live;
    view_.link = state.text;
    // The fast-live-data note is added only while live.
    if (FastLiveData() && state.live)
        view_.link += " (fast live data)";
    if (facts.port == PortStatus::Lost && !reconnectNote.empty())
        view_.link += " (" + reconnectNote + ")";
    stale_.update(state.live);
    view_.liveStale = stale_.liveMarkedStale();
    view_.port = portText;
    int words[FAULT_WORD_COUNT];
    FaultWordsNow(words);
    // With no live reply ever seen, the faults are said to be unread rather than shown as none.
    bool everLive = facts.counters.lastLiveReplyMs >= 0;
    view_.faults = !everLive    ? "faults: not read yet"
                   : state.live ? FaultSummary(words)
                                : "last read: " + FaultSummary(words);
    // A pending write, if any, is shown in place of the last finished one.
    std::string pending = writes.pending(facts.port == PortStatus::Open);
    view_.lastWrite = pending.empty() ? writes.lastWrite() : pending;
    bar_->setPort(view_.port);
    bar_->setLink(view_.link, state.live);
    bar_->setFaults(view_.faults, state.live);
    // Goes through sayLastWrite so the bar and every panel line get the same text.
    sayLastWrite(view_.lastWrite);
    for (PanelStatusLine *line : lines_)
        line->setLink(view_.link, state.live);
}

void StatusView::sayLastWrite(const std::string &text) {
    view_.lastWrite = text;
    bar_->setLastWrite(text);
    for (PanelStatusLine *line : lines_)
        line->setLastWrite(text);
}
