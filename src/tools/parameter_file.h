// The parameter file: a controller's parameter registers saved as JSON, to compare with
// and to restore later. One object:
//
//   {"format": "qentool-parameters", "version": 1,
//    "saved": "2026-12-12T15:04:05+01:00", "program": "qentool 1.1.0",
//    "port": "/dev/ttyUSB0 — FT232R USB UART",
//    "registers": [{"address": 2548, "table": 1, "label": "Dc current limited volt",
//                   "raw": 40, "value": 40, "unit": "V"}, ...]}
//
// "raw" is the register's 16-bit content (-32768 to 65535); "value" (raw in the page's
// units) and "label", "unit", "table" are there for the reader: only "address" and "raw"
// are read back.
#pragma once

#include <string>
#include <vector>

constexpr const char *PARAMETER_FILE_FORMAT = "qentool-parameters";
constexpr int PARAMETER_FILE_VERSION = 1;

struct SavedRegister {
    int address = 0;
    int raw = 0; // -32768 to 65535
};

struct ParameterFile {
    std::string saved;   // when, ISO 8601 local time
    std::string program; // which program wrote it
    std::string port;    // where the values came from
    std::vector<SavedRegister> registers;
};

// Reads and checks the whole file. false, with a message naming the line or the register,
// for malformed JSON, another format or a newer version, a register that is not a
// parameter, a raw value outside -32768 to 65535, or a register listed twice.
bool ReadParameterFile(const std::string &path, ParameterFile *file, std::string *error);

// Writes the file from the parameter registers' current values (as read from the
// controller), all at once: a temporary file renamed over the old one, so a crash never
// leaves half a file.
bool WriteParameterFile(const std::string &path, const std::string &port, std::string *error);
