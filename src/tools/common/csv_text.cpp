/*
 * Writes the tools' CSV text: CsvFormat picks the separator and decimal mark from a locale or from
 * the choice kept in QSettings, and CsvField and CsvNumber write each field and number with them.
 */
#include "tools/common/csv_text.h"

#include "tools/common/wall_clock.h"

#include <QLocale>
#include <QSettings>

#include <algorithm>
#include <cstdio>

const char *const CSV_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

namespace {
const char *const kDecimalCommaKey = "recording/decimalComma";
} // namespace

CsvFormat CsvFormat::ForLocale(const std::string &name) {
    CsvFormat format;
    QLocale locale(QString::fromStdString(name));
    // A decimal comma would split comma-separated fields, so the separator becomes a semicolon.
    if (locale.decimalPoint() == QLatin1String(",")) {
        format.separator = ';';
        format.decimal = ',';
    }
    return format;
}

bool CsvFormat::KnownLocale(const std::string &name) {
    // An unknown name gives the C locale: only "C" and "POSIX" may mean it.
    return name == "C" || name == "POSIX" ||
           QLocale(QString::fromStdString(name)).language() != QLocale::C;
}

CsvFormat CsvFormat::Remembered() {
    CsvFormat format;
    if (QSettings("qentool", "qentool").value(kDecimalCommaKey, false).toBool()) {
        format.separator = ';';
        format.decimal = ',';
    }
    return format;
}

void CsvFormat::Remember(bool decimalComma) {
    QSettings("qentool", "qentool").setValue(kDecimalCommaKey, decimalComma);
}

std::string CsvField(const std::string &text, char separator) {
    // Quoted only when it holds the separator, a quote or a newline; inner quotes are doubled: a"b
    // becomes "a""b".
    if (text.find_first_of(std::string(1, separator) + "\"\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string CsvNumber(double value, char decimal) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string s = text;
    // Stripping stops at the dot %.3f always writes: 1.500 gives 1.5, 10.000 gives 10, and -0.0001
    // gives "-0", which is written as 0.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    if (s == "-0")
        s = "0";
    std::replace(s.begin(), s.end(), '.', decimal);
    return s;
}

std::string CsvLocalTime(long long monotonicMs) {
    QDateTime then = WallClockOf(monotonicMs);
    // Re-expressed at its own UTC offset, the ISO text carries that offset.
    return then.toOffsetFromUtc(then.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
}
