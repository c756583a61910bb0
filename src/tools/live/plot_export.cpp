/*
 * Builds the CSV text: a byte order mark and a header from each record's originalLabel and unit
 * (or "raw"), then one row for each kept reading with fromMs ≤ time ≤ toMs. Integer records print
 * the raw word. The others print the displayed value with the format's decimal mark.
 */
#include "tools/live/plot_export.h"

std::string PlotDataCsv(const PlotHistory &history, const std::vector<RegisterInfo> &values,
                        long long fromMs, long long toMs, CsvFormat format) {
    const std::string sep(1, format.separator);
    std::string text = std::string(CSV_BYTE_ORDER_MARK) + "time";
    for (const RegisterInfo &info : values)
        text += sep +
                CsvField(info.originalLabel + " (" + (info.unit.empty() ? "raw" : info.unit) + ")",
                         format.separator);
    text += "\n";
    for (const LiveReading &reading : history.readings(fromMs, toMs)) {
        text += CsvLocalTime(reading.timeMs);
        for (const RegisterInfo &info : values) {
            int word = reading.words[info.record];
            text += sep + (info.integer ? std::to_string(word)
                                        : CsvNumber(info.display(word), format.decimal));
        }
        text += "\n";
    }
    return text;
}
