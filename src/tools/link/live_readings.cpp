/*
 * Picks live-data readings out of the link journal. A reading is a reply with result
 * UNPACK_READ_STORED to a read of the live block that is long enough for all its registers.
 * BreaksLiveReadings tells which other events end a run of readings.
 */
#include "tools/link/live_readings.h"

#include "protocol/frame_view.h"
#include "protocol/results.h"

namespace {

bool answersLiveRead(const JournalEntry &e) {
    FrameView request(e.request.data());
    return request.isRead() && request.address() == DATAITEM_OR_ADDRESS;
}

} // namespace

bool IsLiveReading(const JournalEntry &e) {
    // A reply shorter than a full live block is no reading, so LiveReadingOf can take every word
    // from any entry that passes.
    return e.event == JournalEvent::Reply && e.result == UNPACK_READ_STORED && answersLiveRead(e) &&
           e.length >= ReadReplyLength(DATAITEM_OR_NUM);
}

LiveReading LiveReadingOf(const JournalEntry &e) {
    LiveReading reading;
    reading.timeMs = e.timeMs;
    FrameView reply(e.bytes.data());
    for (int i = 0; i < DATAITEM_OR_NUM; ++i)
        reading.words[i] = reply.registerWord(i);
    return reading;
}

bool BreaksLiveReadings(const JournalEntry &e) {
    switch (e.event) {
    case JournalEvent::Request:
        return false;
    case JournalEvent::Reply:
    case JournalEvent::TimeOut:
        // A reply or time-out to the live read that gives no reading breaks the run; port events
        // break it too, while requests and other jobs' events leave it whole.
        return answersLiveRead(e) && !IsLiveReading(e);
    case JournalEvent::WriteError:
    case JournalEvent::PortOpened:
    case JournalEvent::PortOpenFailed:
    case JournalEvent::PortClosed:
    case JournalEvent::PortLost:
        return true;
    case JournalEvent::JobEnded:
    case JournalEvent::WriteDropped:
    case JournalEvent::GaveUp:
        return false;
    }
    return false;
}
