/*
 * Writes the live-data CSV. start writes the header from columns and begins after the journal's
 * newest entry, so only later readings are recorded. update adds one row for each live reading,
 * writeLine checks the file is still there before each append, and stop closes the file. The rows
 * and the header both put the times first, then the non-bit values in LiveCatalogue order, then
 * the bit words in hex, then the active faults.
 */
#include "tools/live/recorder.h"

#include "journal/link_journal.h"
#include "platform/runtime.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "registers/live_records.h"
#include "tools/common/catalogue.h"
#include "tools/common/safe_files.h"
#include "tools/link/link_status.h"
#include "tools/link/live_readings.h"
#include "ui/panels.h"

#include <algorithm>

#include <cstdint>
#include <unistd.h>

namespace {

// The mask keeps 16 bits, so a negative word still prints four digits: -1 gives 0xFFFF.
std::string hex(int word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", word & 0xFFFF);
    return text;
}

// "/a.csv" gives "/", "a.csv" gives ".", and "/x/y.csv" gives "/x".
std::string folderOf(const std::string &path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

Recorder::~Recorder() {
    stop();
}

std::vector<std::string> Recorder::columns() {
    std::vector<std::string> names = {"time", "ms since start"};
    // This loop and the value columns in update both walk LiveCatalogue and skip the bit words, so
    // header and rows line up.
    for (const RegisterInfo &info : LiveCatalogue())
        if (!IsLiveBitWord(info.record))
            // The panel's own words: a recording reads back whatever language made it.
            names.push_back(info.originalLabel + " (" + (info.unit.empty() ? "raw" : info.unit) +
                            ")");
    // The bit words after the values, named apart (the fault list has three).
    for (const char *word : {"Input status (hex)", "Output status (hex)", "Fault word 1 (hex)",
                             "Fault word 2 (hex)", "Fault word 3 (hex)"})
        names.push_back(word);
    names.push_back("active faults");
    return names;
}

std::string Recorder::summary() const {
    // With no slash, npos + 1 wraps to 0 and the whole path is kept.
    std::string file = path_.substr(path_.find_last_of('/') + 1);
    double seconds = rows_ == 0 ? 0.0 : (lastRowMs_ - startMs_) / 1000.0;
    return std::to_string(rows_) + (rows_ == 1 ? " reading" : " readings") + " over " +
           ShortNumber(seconds) + " s to " + file;
}

bool Recorder::start(const std::string &path, std::string *error, CsvFormat format) {
    // Any earlier recording is closed first.
    stop();
    format_ = format;
    std::string header = CSV_BYTE_ORDER_MARK;
    std::string sep(1, format_.separator);
    bool first = true;
    for (const std::string &name : columns()) {
        header += (first ? "" : sep) + CsvField(name, format_.separator);
        first = false;
    }
    if (!file_.create(path, header, error))
        return false;
    // The path is taken from the file after creation, and the folder from that path.
    path_ = file_.path();
    folder_ = folderOf(path_);
    rows_ = 0;
    // Readings already in the journal before the start are skipped.
    since_ = JournalNewestSeq();
    // lastRowMs_ starts at startMs_, so the summary says 0 s until rows come.
    startMs_ = lastRowMs_ = MonotonicClockMs();
    return true;
}

// Checks that the folder and the file exist before each row, then appends the row. Either failure
// stops the recording with a message. error must not be null.
bool Recorder::writeLine(const std::string &line, std::string *error) {
    // A folder taken away under the file (a pulled stick, a removed directory) would let
    // the rows go into a file nobody can find again.
    if (access(folder_.c_str(), F_OK) != 0 || access(path_.c_str(), F_OK) != 0) {
        *error = "recording stopped: " + path_ + " is gone (its folder was removed?)";
        stop();
        return false;
    }
    // A row the disk cannot take whole is taken off again: the file ends on its last row.
    if (!file_.append(line, error)) {
        *error = "recording stopped after " + std::to_string(rows_) + " rows: " + *error;
        stop();
        return false;
    }
    return true;
}

bool Recorder::update(std::string *error) {
    // When not recording, returns false and leaves error untouched.
    if (!file_.isOpen())
        return false;
    std::vector<RegisterInfo> live = LiveCatalogue();
    for (const JournalEntry &e : JournalSince(since_)) {
        since_ = e.seq;
        if (!IsLiveReading(e))
            continue;
        LiveReading reading = LiveReadingOf(e);
        std::string sep(1, format_.separator);
        std::string line = CsvLocalTime(e.timeMs) + sep + std::to_string(e.timeMs - startMs_);
        std::string words;
        int faults[FAULT_WORD_COUNT] = {};
        for (const RegisterInfo &info : live) {
            int i = info.record;
            int word = reading.words[i];
            if (IsLiveBitWord(i)) {
                words += sep + hex(word);
                // Bit words from LIVE_FAULT_WORD_1 on are also collected, from index 0, to name
                // the active faults.
                if (i >= LIVE_FAULT_WORD_1)
                    faults[i - LIVE_FAULT_WORD_1] = word;
            } else {
                line += sep + (info.integer ? std::to_string(word)
                                            : CsvNumber(info.display(word), format_.decimal));
            }
        }
        // "overVolt; hall fault" (quoted where ";" separates the fields).
        std::string active = FaultSummary(faults);
        // Strips the "N faults: " lead from FaultSummary, and "no faults" has no ": ", so it
        // becomes empty. Then ", " becomes "; ", so "2 faults: a, b" gives "a; b".
        auto colon = active.find(": ");
        active = colon == std::string::npos ? "" : active.substr(colon + 2);
        for (size_t at = active.find(", "); at != std::string::npos; at = active.find(", ", at))
            active.replace(at, 2, "; ");
        line += words + sep + CsvField(active, format_.separator);
        if (!writeLine(line, error))
            return false;
        // The row count and last time move only after a row is written.
        ++rows_;
        lastRowMs_ = e.timeMs;
    }
    return true;
}

// error may be null, as in the destructor's call.
bool Recorder::stop(std::string *error) {
    return file_.close(error);
}
