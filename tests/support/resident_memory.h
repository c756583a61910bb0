// The resident memory of this process, for the soak and the benchmark's figures.
#pragma once

#include <fstream>
#include <string>

// VmRSS in kB, -1 where /proc does not say.
inline long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
