/*
 * Picks the live readings out of the link journal: the replies to the read of the live registers
 * that unpacked as stored, their words decoded with their times, and the journal entries that
 * interrupt a run of such readings.
 */
#include "tools/live_readings.h"

#include "modbus/modbus.h"

namespace {

bool answersLiveRead(const JournalEntry &e) {
    // Function code 3 (read holding registers), with the big-endian start address in request bytes
    // 2 and 3.
    return e.request[1] == 3 && (e.request[2] << 8 | e.request[3]) == JOURNAL_LIVE_START;
}

} // namespace

bool IsLiveReading(const JournalEntry &e) {
    return e.event == JournalEvent::Reply && e.result == UNPACK_READ_STORED && answersLiveRead(e) &&
           e.length >= 2 * DATAITEM_OR_NUM + 5;
}

LiveReading LiveReadingOf(const JournalEntry &e) {
    LiveReading reading;
    reading.timeMs = e.timeMs;
    for (int i = 0; i < DATAITEM_OR_NUM; ++i)
        reading.words[i] = static_cast<int16_t>(e.bytes[3 + 2 * i] << 8 | e.bytes[4 + 2 * i]);
    return reading;
}

bool BreaksLiveReadings(const JournalEntry &e) {
    switch (e.event) {
    case JournalEvent::Request:
        return false;
    case JournalEvent::Reply:
    case JournalEvent::TimeOut:
        // A reply or time-out to the live read that was not accepted as a reading.
        return answersLiveRead(e) && !IsLiveReading(e);
    case JournalEvent::WriteError:
    case JournalEvent::PortOpened:
    case JournalEvent::PortClosed:
    case JournalEvent::PortLost:
        return true;
    }
    return false;
}
