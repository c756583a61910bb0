// The parameter file: a controller's parameter registers saved as JSON, to compare with
// and to restore later. One object:
//
//   {"format": "qentool-parameters", "version": 1,
//    "saved": "2026-12-12T15:04:05+01:00", "program": "qentool 1.1.0",
//    "port": "/dev/ttyUSB0 — FT232R USB UART",
//    "registers": [{"address": 2548, "table": 1, "label": "Dc current limited volt",
//                   "raw": 40, "value": 40, "unit": "V"}, ...]}
//
// "raw" is the register's content as it reads back (-32768 to 32767); "value" (raw in the
// page's units) and "label", "unit", "table" are there for the reader: only "address" and
// "raw" are read back. A file may hold some of the parameters only.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

constexpr const char *PARAMETER_FILE_FORMAT = "qentool-parameters";
constexpr int PARAMETER_FILE_VERSION = 1;

struct SavedRegister {
    int address = 0;
    int raw = 0; // -32768 to 32767
};

struct ParameterFile {
    std::string saved;   // when, ISO 8601 local time
    std::string program; // which program wrote it
    std::string port;    // where the values came from
    std::vector<SavedRegister> registers;
    // What the reader should hear but that does not stop the file being read: a "value"
    // that disagrees with its "raw" ("raw" counts).
    std::vector<std::string> warnings;
};

// Reads and checks the whole file. false, with a message naming the line or the register,
// for anything but a regular file of at most 1 MB, malformed JSON, a key twice in one
// object or an escape JSON has not, another format or a newer version, no registers at all, a
// register that is not a parameter, a raw value the register cannot hold, or a register listed
// twice.
bool ReadParameterFile(const std::string &path, ParameterFile *file, std::string *error);

// Writes the file from the parameter registers' current values (as read from the
// controller), all at once: a temporary file renamed over the old one, so a crash or a full
// disk never leaves half a file, nor takes the old one. Only to a regular file (or a new one, or
// through a link to one). (SaveTarget, tools/safe_files.h, tells before a job starts whether path
// may be saved to.)
bool WriteParameterFile(const std::string &path, const std::string &port, std::string *error);
// The file's text as WriteParameterFile writes it.
QByteArray ParameterFileBytes(const std::string &port);
