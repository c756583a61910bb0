// libFuzzer target for the recording reader: any bytes as a recording's file, read through
// the program's one reader of files. The first byte also puts something else at the path
// now and then (a FIFO, a device, a directory, a link to a device), as a user's --open
// might. It either reads them, every reading whole, or says why not; it never reads
// outside its input, never waits on a FIFO and never reads a device.
#include "registers/dataitem.h"
#include "tools/live/recording_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of this process's own, with the things that are not regular files made once.
const std::string &folder() {
    static const std::string made = [] {
        char name[] = "/tmp/recording-fuzzer-XXXXXX";
        std::string path = mkdtemp(name) ? name : "/tmp";
        mkfifo((path + "/fifo.csv").c_str(), 0600);
        mkdir((path + "/folder.csv").c_str(), 0700);
        symlink("/dev/zero", (path + "/zeros.csv").c_str());
        return path;
    }();
    return made;
}

std::string pathFor(const uint8_t *data, size_t size) {
    switch (size > 0 ? data[0] : 0) {
    case 0xF1:
        return folder() + "/fifo.csv";
    case 0xF2:
        return "/dev/zero";
    case 0xF3:
        return folder() + "/folder.csv";
    case 0xF4:
        return folder() + "/zeros.csv";
    default: {
        std::string path = folder() + "/ride.csv";
        if (std::FILE *file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, file);
            std::fclose(file);
        }
        return path;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = [] {
        fillDataItemTables(); // the registers' scales, for the values read back
        return true;
    }();
    (void)ready;
    std::string path = pathFor(data, size);
    bool regular = path == folder() + "/ride.csv";
    Recording recording;
    std::string error;
    bool read = ReadRecording(path, &recording, &error);
    if (!read && error.empty())
        __builtin_trap(); // a refusal always says why
    if (read && (!regular || recording.afterGap.size() != recording.readings.size()))
        __builtin_trap(); // only a regular file is ever read
    return 0;
}
