// Snapshots: the controller's parameters kept by themselves, in the parameter-file format,
// in the user's data folder ($XDG_DATA_HOME/qentool/snapshots, else
// ~/.local/share/qentool/snapshots), named by time and port, the newest 100 kept. One is
// taken each time the six tables have all been read after a port opens, and before a
// factory restore or a restore from a file.
#pragma once

#include "tools/workshop/parameter_file.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int SNAPSHOTS_KEPT = 100;

std::string SnapshotFolder();

// Saves the parameters as the tables hold them (read from the controller on port); the
// file's path, or "" with the reason.
std::string SaveSnapshot(const std::string &port, std::string *error);

struct SnapshotInfo {
    std::string path;
    std::string saved; // when, as the file says
    std::string port;
    int registers = 0;
    int differ = -1; // from the tables as they are now; -1 if the file cannot be read
};
// The snapshots there are, newest first, each compared with the tables as they are now.
std::vector<SnapshotInfo> ListSnapshots();

// Takes the snapshot after an opening: watches the link journal for the six tables all
// read since the port last opened, then saves once. Ticked by whoever runs it.
class SnapshotKeeper {
  public:
    // Returns the path of a snapshot just taken, "" when none was.
    std::string tick(const std::string &port);
    const std::string &lastError() const { return error_; }

  private:
    uint64_t seen_ = 0;
    bool open_ = false;
    bool taken_ = false;
    std::vector<int> read_; // table starts read since the opening
    std::string error_;
};
