/*
 * Reads a recording CSV back into a Recording. ReadRecording loads the file's bytes under a size
 * limit and passes them to ParseRecording. ParseRecording drops a leading byte-order mark and
 * picks the separator from the header line. It checks that header against Recorder::columns(),
 * then splits each row with SplitCsvLine and turns it into a LiveReading with readRow. The first
 * line that fails ends the read with "file, line N: why". Once every row is read, markGaps flags
 * the readings that follow an unusually long pause.
 */
#include "tools/live/recording_reader.h"

#include "registers/live_records.h"
#include "tools/common/catalogue.h"
#include "tools/common/csv_text.h"
#include "tools/common/safe_files.h"
#include "tools/live/recorder.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Passed to ReadRegularFile as the largest size accepted; a bigger file is refused before any
// parsing.
constexpr qint64 LARGEST_RECORDING = 256LL * 1024 * 1024; // hours of fast live data

// A pause this much longer than the usual one between readings is drawn as a gap.
constexpr long long GAP_FACTOR = 3;
// Floor on the gap threshold: a pause under a second is never a gap, even when the usual pause is
// a few milliseconds.
constexpr long long SHORTEST_GAP_MS = 1000;

std::string lineName(const std::string &path, size_t line) {
    return path.substr(path.find_last_of('/') + 1) + ", line " + std::to_string(line);
}

// Takes the text by value so the decimal swap ("3,5" becomes "3.5") leaves the caller's field
// alone. It rejects an empty field, trailing characters, and infinities or NaN.
bool number(std::string text, char decimal, double *value) {
    if (decimal != '.')
        std::replace(text.begin(), text.end(), decimal, '.');
    char *end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(*value);
}

bool hexWord(const std::string &text, int *word) {
    // Only "0x" followed by four characters is accepted. The value is cast to int16_t, so "0xFFFF"
    // (65535) is stored as -1.
    if (text.size() != 6 || text.rfind("0x", 0) != 0)
        return false;
    char *end = nullptr;
    long value = std::strtol(text.c_str() + 2, &end, 16);
    *word = static_cast<int16_t>(value);
    return *end == '\0';
}

// The header must be the one this program writes, column for column.
bool checkHeader(const std::vector<std::string> &fields, std::string *why) {
    std::vector<std::string> expected = Recorder::columns();
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i >= fields.size()) {
            *why = "column " + std::to_string(i + 1) + " \"" + expected[i] + "\" is missing";
            return false;
        }
        if (fields[i] != expected[i]) {
            *why = "column " + std::to_string(i + 1) + " is \"" + fields[i] + "\" where \"" +
                   expected[i] + "\" was expected";
            return false;
        }
    }
    // Reached only once every expected column matched, so the only fault left is extra columns.
    if (fields.size() > expected.size()) {
        *why = "it has " + std::to_string(fields.size()) + " columns, a recording " +
               std::to_string(expected.size());
        return false;
    }
    return true;
}

// One row into a reading; false with why.
bool readRow(const std::vector<std::string> &fields, char decimal,
             const std::vector<RegisterInfo> &live, LiveReading *reading, std::string *why) {
    size_t columns = Recorder::columns().size();
    // Every row must have exactly the header's field count, which also keeps the fields[column]
    // reads below in bounds.
    if (fields.size() != columns) {
        *why = std::to_string(fields.size()) + " fields where the header has " +
               std::to_string(columns);
        return false;
    }
    QDateTime at = QDateTime::fromString(QString::fromStdString(fields[0]), Qt::ISODateWithMs);
    if (!at.isValid()) {
        *why = "\"" + fields[0] + "\" is not a time";
        return false;
    }
    reading->timeMs = at.toMSecsSinceEpoch();
    // Field 0 holds the time; the value columns begin at index 2.
    size_t column = 2;
    for (const RegisterInfo &info : live) // the values, in the recorder's order
        if (!IsLiveBitWord(info.record)) {
            double value = 0;
            if (!number(fields[column], decimal, &value)) {
                *why = "\"" + fields[column] + "\" under \"" + Recorder::columns()[column] +
                       "\" is not a number";
                return false;
            }
            // Integer registers are stored as written. Other values are turned back into their raw
            // word through info.raw and then rounded. Clamping keeps the int16_t cast in range, so
            // 40000 is stored as 32767.
            double word = info.integer ? value : std::round(info.raw(value));
            reading->words[info.record] = static_cast<int16_t>(std::clamp(word, -32768.0, 32767.0));
            ++column;
        }
    // Bit words come after all value columns, which matches the recorder's column order; both
    // loops walk the same catalogue order.
    for (const RegisterInfo &info : live) // then the bit words
        if (IsLiveBitWord(info.record)) {
            int word = 0;
            if (!hexWord(fields[column], &word)) {
                *why = "\"" + fields[column] + "\" under \"" + Recorder::columns()[column] +
                       "\" is not a word like 0x0000";
                return false;
            }
            reading->words[info.record] = static_cast<int16_t>(word);
            ++column;
        }
    return true;
}

void markGaps(Recording *recording) {
    std::vector<long long> pauses;
    const auto &r = recording->readings;
    for (size_t i = 1; i < r.size(); ++i)
        pauses.push_back(r[i].timeMs - r[i - 1].timeMs);
    long long usual = 0;
    if (!pauses.empty()) {
        std::vector<long long> sorted = pauses;
        // Finds the middle element of the pauses, the upper median for an even count. Pauses 100,
        // 100, 100, 5000 give 100, so the threshold is max(1000, 300) = 1000 and only the 5000 ms
        // pause is marked.
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        usual = sorted[sorted.size() / 2];
    }
    // Reading 0 is never after a gap. A single reading has no pauses, so usual stays 0.
    recording->afterGap.assign(r.size(), false);
    for (size_t i = 1; i < r.size(); ++i)
        recording->afterGap[i] = pauses[i - 1] > std::max(SHORTEST_GAP_MS, GAP_FACTOR * usual);
}

} // namespace

// A doubled quote inside quotes yields one literal quote, and a separator inside quotes stays in
// the field. The last field is always pushed, so an empty line gives one empty field.
bool SplitCsvLine(const std::string &line, char separator, std::vector<std::string> *fields) {
    fields->clear();
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            fields->push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields->push_back(field);
    return !quoted;
}

bool ReadRecording(const std::string &path, Recording *recording, std::string *error) {
    // Through the one reader of files: a device, a FIFO or a directory is refused at once,
    // never read until memory runs out, never waited on.
    QByteArray bytes;
    if (!ReadRegularFile(path, LARGEST_RECORDING, &bytes, error, "a recording"))
        return false;
    return ParseRecording(std::move(bytes), path, recording, error);
}

bool ParseRecording(QByteArray bytes, const std::string &path, Recording *recording,
                    std::string *error) {
    // Dropped before the emptiness check, so a file holding only the mark counts as empty.
    if (bytes.startsWith(CSV_BYTE_ORDER_MARK))
        bytes.remove(0, 3);
    if (bytes.trimmed().isEmpty()) {
        *error = path + ": the file is empty";
        return false;
    }
    Recording read;
    read.path = path;
    std::vector<RegisterInfo> live = LiveCatalogue();
    std::vector<std::string> fields;
    char separator = ',', decimal = '.';
    size_t lineNumber = 0;
    // A CRLF ending loses its '\r'. Blank lines after the header are skipped wherever they fall; a
    // blank first line reaches checkHeader and is refused.
    for (QByteArray line : bytes.split('\n')) {
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() && lineNumber > 1)
            continue; // the end of the file
        std::string text = line.toStdString();
        std::string why;
        if (lineNumber == 1) {
            // Semicolons between the fields: decimal commas in the numbers.
            separator = text.find(';') != std::string::npos ? ';' : ',';
            decimal = separator == ';' ? ',' : '.';
            SplitCsvLine(text, separator, &fields);
            if (!checkHeader(fields, &why)) {
                *error = lineName(path, 1) + ": not a recording made by qentool: " + why;
                return false;
            }
            continue;
        }
        LiveReading reading;
        if (!SplitCsvLine(text, separator, &fields))
            why = "a quote is left open";
        else
            readRow(fields, decimal, live, &reading, &why);
        // readRow's result is read only through why; an empty why means the row parsed.
        if (!why.empty()) {
            *error = lineName(path, lineNumber) + ": " + why;
            return false;
        }
        read.readings.push_back(reading);
    }
    if (read.readings.empty()) {
        *error = path + ": the recording holds no readings";
        return false;
    }
    // The caller's Recording is overwritten only here, so a failed parse leaves it unchanged.
    markGaps(&read);
    *recording = std::move(read);
    return true;
}
