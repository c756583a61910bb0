// Where the program keeps what it writes for the user by itself (snapshots, results): the
// XDG data folder, $XDG_DATA_HOME/qentool, or ~/.local/share/qentool. A relative
// $XDG_DATA_HOME is ignored, as the XDG rule says (it would put the files wherever the
// program happened to be started).
#pragma once

#include <string>

std::string UserDataFolder();
