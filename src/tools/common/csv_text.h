// The CSV the tools write (the recording, the plots' export): how the fields and numbers
// are written, and the local time of a reading.
#pragma once

#include <string>

// "1.5" between commas, or, for spreadsheets in a language that writes decimal commas,
// "1,5" between semicolons.
struct CsvFormat {
    char separator = ',';
    char decimal = '.';
    // The format for a locale ("C", "en_GB", "de_DE", ...): semicolons where the locale
    // writes a decimal comma.
    static CsvFormat ForLocale(const std::string &name);
    // Whether name is a locale the system knows ("C", "POSIX", "de_DE", ...).
    static bool KnownLocale(const std::string &name);
    // The user's choice (TOOLS -> "Record with decimal commas"), remembered.
    static CsvFormat Remembered();
    static void Remember(bool decimalComma);
};

// A field, quoted when it has to be.
std::string CsvField(const std::string &text, char separator);
// A value with up to three decimals, no trailing zeros.
std::string CsvNumber(double value, char decimal);
// ISO 8601 local time with milliseconds and the UTC offset of a moment of the monotonic
// clock (the journal's times).
std::string CsvLocalTime(long long monotonicMs);
// "\xEF\xBB\xBF": spreadsheets then read the file as UTF-8 (Chinese labels included).
extern const char *const CSV_BYTE_ORDER_MARK;
