/*
 * Follows parameter writes through the link journal and reports each step as a WriteEvent. Every
 * update reads the entries after seen_ and keeps at most one write in flight in write_ and
 * awaiting_. A request starts a write; a reply or time-out carrying the same request bytes ends
 * it, unless another try follows. A lost port, a failed write or a dropped write also ends one.
 * Writes to the communication password are never reported.
 */
#include "tools/link/write_tracker.h"

#include "protocol/frame_view.h"
#include "protocol/results.h"
#include "registers/dataitem.h"

namespace {

bool isParameterWrite(const JournalEntry &e) {
    FrameView frame(e.request.data());
    return frame.isWrite() && frame.address() != COMMUNICATION_PASSWORD_ADDRESS;
}

WriteEvent eventOf(const JournalEntry &write, WriteState state) {
    FrameView frame(write.request.data());
    WriteEvent event;
    event.address = frame.address();
    event.word = frame.value();
    event.entered = write.value;
    event.state = state;
    return event;
}

} // namespace

std::vector<WriteEvent> WriteTracker::update() {
    std::vector<WriteEvent> events;
    // seen_ advances past every entry, skipped ones included, so no entry is handled twice.
    for (const JournalEntry &e : JournalSince(seen_)) {
        seen_ = e.seq;
        // An answer is matched by its identical request bytes and must be a reply or a time-out.
        bool answer = awaiting_ && e.request == write_.request &&
                      (e.event == JournalEvent::Reply || e.event == JournalEvent::TimeOut);
        if (e.event == JournalEvent::Request && isParameterWrite(e)) {
            // A new write replaces any write still awaited, and that earlier one gets no final
            // event.
            write_ = e;
            awaiting_ = true;
            events.push_back(eventOf(e, WriteState::Sent));
        } else if (e.event == JournalEvent::WriteError && isParameterWrite(e)) {
            awaiting_ = false;
            WriteEvent event = eventOf(e, WriteState::NotSent);
            // The entered value comes from the last write sent, not from the failed entry.
            event.entered = write_.value;
            event.why = "the port was lost";
            events.push_back(event);
        } else if (e.event == JournalEvent::WriteDropped && isParameterWrite(e)) {
            WriteEvent event = eventOf(e, WriteState::NotSent);
            const std::string prefix = "not sent: ";
            // A leading "not sent: " is cut off so the reason reads alone; this case leaves
            // awaiting_ unchanged.
            event.why = e.text.rfind(prefix, 0) == 0 ? e.text.substr(prefix.size()) : e.text;
            events.push_back(event);
        } else if (answer && e.againNext) {
            continue; // it goes out again: still on its way
        } else if (answer) {
            awaiting_ = false;
            WriteEvent event = eventOf(write_, WriteState::NoAnswer);
            event.tries = write_.attempt;
            if (e.event == JournalEvent::Reply) {
                event.result = e.result;
                // Only an echo counts as written; an exception counts as refused and any other
                // result as spoiled. A time-out keeps NoAnswer with no result.
                event.state = e.result == UNPACK_WRITE_ECHOED ? WriteState::Written
                              : IsExceptionResult(e.result)   ? WriteState::Refused
                                                              : WriteState::Spoiled;
                event.why = ResultMeaning(e.result);
            }
            events.push_back(event);
        } else if (awaiting_ && e.event == JournalEvent::PortLost) {
            awaiting_ = false;
            WriteEvent event = eventOf(write_, WriteState::NoAnswer);
            event.why = "the port was lost";
            events.push_back(event);
        }
    }
    return events;
}
