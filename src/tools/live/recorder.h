// The live-data recorder: one CSV row for every accepted live reply, in the order they
// came, each flushed as it is written, so a crash loses at most the row being written.
// A row the disk cannot take (full, or a file-size limit) is taken off again and the
// recording stops: the file always ends on its last whole row.
// Columns: ISO 8601 local time with milliseconds and its UTC offset, milliseconds since
// the start, every live value in the main window's units (each column says its unit, or
// "(raw)"), the five bit words in hexadecimal, the active faults by name. The file starts
// with a UTF-8 byte order mark, so spreadsheets read its header (Chinese included). A
// full disk or a vanished folder stops it with a message.
#pragma once

#include "tools/common/csv_text.h"
#include "tools/common/safe_files.h"

#include <cstdint>
#include <string>
#include <vector>

class Recorder {
  public:
    ~Recorder();
    // Creates the file and writes the header row. false with a message.
    bool start(const std::string &path, std::string *error, CsvFormat format = {});
    // Writes the rows of the live replies accepted since the last call. false, with the
    // recording stopped, when the file cannot take them.
    bool update(std::string *error);
    // Ends the recording, its rows synced to the disk; false with the reason when they may
    // not all be there.
    bool stop(std::string *error = nullptr);
    bool recording() const { return file_.isOpen(); }
    uint64_t rows() const { return rows_; }
    const std::string &path() const { return path_; }
    // "123 readings over 61.2 s to ride.csv".
    std::string summary() const;

    // The header row's columns.
    static std::vector<std::string> columns();

  private:
    bool writeLine(const std::string &line, std::string *error);
    LineFile file_;
    std::string path_;
    std::string folder_;
    uint64_t since_ = 0;
    uint64_t rows_ = 0;
    long long startMs_ = 0;
    long long lastRowMs_ = 0;
    CsvFormat format_;
};
