/*
 * Shows the link's state, its reply time-out and the journal's counters as a form of right-aligned
 * labels. The constructor builds the rows through add() and fills them once with refresh(). After
 * that, the labels change only when refresh() is called again. Each refresh reads a single
 * snapshot of the counters, so the numbers shown together come from the same moment.
 */
#include "tools/desktop/link_status_window.h"

#include "journal/link_journal.h"
#include "platform/runtime.h"
#include "registers/dataitem.h"
#include "serial/fast_live_data.h"
#include "serial/link.h"
#include "tools/link/link_status.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

LinkStatusWindow::LinkStatusWindow(QWidget *parent)
    : ToolWindow(parent, "LINK_STATUS", "Link status", Qt::Tool) {
    auto *layout = new QVBoxLayout(this);
    form_ = new QFormLayout;
    layout->addLayout(form_);
    state_ = add("Link state");
    timeout_ = add("Reply time-out now");
    retries_ = add("Tried again / given up");
    requests_ = add("Requests sent");
    accepted_ = add("Replies accepted");
    live_ = add("Live readings a second (last 10 s)");
    lastLive_ = add("Last live reading");
    crc_ = add("CRC errors or incomplete replies");
    parity_ = add("Parity errors");
    foreign_ = add("Replies from another slave");
    other_ = add("Replies to another function");
    exceptions_ = add("Exceptions 1 / 2 / 3 / 4");
    noTable_ = add("Replies for no table");
    timeOuts_ = add("No answer (time-outs)");
    partial_ = add("Partial replies");
    writeErrors_ = add("Write errors");
    lost_ = add("Port lost");
    pending_ = add("Parameter writes waiting");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addCloseButton(buttons);
    layout->addLayout(buttons);
    refresh();
    fitToContents();
}

// The row's label also becomes the value's accessible name, so a screen reader names each number.
// The minimum width keeps the column of values steady as numbers grow.
QLabel *LinkStatusWindow::add(const char *label) {
    auto *value = new QLabel(this);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(90);
    value->setAccessibleName(label);
    form_->addRow(label, value);
    return value;
}

void LinkStatusWindow::refresh() {
    JournalCounters c = JournalCountersNow();
    auto n = [](uint64_t v) { return QString::number(v); };
    const Link &link = TheLink();
    state_->setText(LinkStateText(link.state()));
    timeout_->setText(QString::fromStdString(ReplyTimeoutText(link)));
    // Chosen on each refresh, so the tooltip follows whether LinkRecovers() holds at that time.
    timeout_->setToolTip(LinkRecovers()
                             ? "Fitted to the line: a reply not begun within the request's "
                               "bytes, the bus turnaround and a margin of 3 times the slowest "
                               "of the last 32 replies (100 ms to 2 s, doubled while requests "
                               "go unanswered) is given up, and the request tried again (3 "
                               "tries)."
                             : "The system's own: a request without a complete reply within "
                               "2000 ms is given up (not sent again).");
    retries_->setText(n(c.triedAgain) + " / " + n(c.givenUp));
    requests_->setText(n(c.requests));
    accepted_->setText(n(c.repliesAccepted));
    live_->setText(QString::number(c.livePerSecond, 'f', 1));
    lastLive_->setText(
        c.lastLiveReplyMs < 0
            ? "none yet"
            : QString::number((MonotonicClockMs() - c.lastLiveReplyMs) / 1000.0, 'f', 1) +
                  " s ago");
    crc_->setText(n(c.crcErrors));
    parity_->setText(n(c.parityErrors));
    foreign_->setText(n(c.foreignSlave));
    other_->setText(n(c.otherFunction));
    // Exception codes 1 to 4, in that order; index 0 is not shown.
    exceptions_->setText(n(c.exceptions[1]) + " / " + n(c.exceptions[2]) + " / " +
                         n(c.exceptions[3]) + " / " + n(c.exceptions[4]));
    noTable_->setText(n(c.noTable));
    timeOuts_->setText(n(c.timeOuts));
    partial_->setText(n(c.partialReplies));
    writeErrors_->setText(n(c.writeErrors));
    lost_->setText(n(c.portsLost));
    // Counts the items whose writeFlag is exactly 1, across every parameter table; any other flag
    // value is not counted.
    int pending = 0;
    for (const DataTable &table : parameterTables)
        for (int i = 0; i < table.count; ++i)
            pending += table.items[i].writeFlag == 1;
    pending_->setText(QString::number(pending));
}
