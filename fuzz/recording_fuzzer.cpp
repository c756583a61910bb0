// libFuzzer target for the recording reader: any bytes as a recording's file. It either
// reads them, every reading whole, or says why not; it never reads outside its input.
#include "registers/dataitem.h"
#include "tools/recording_reader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = [] {
        fillDataItemTables(); // the registers' scales, for the values read back
        return true;
    }();
    (void)ready;
    Recording recording;
    std::string error;
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    bool read = ParseRecording(bytes, "fuzz.csv", &recording, &error);
    if (!read && error.empty())
        __builtin_trap(); // a refusal always says why
    if (read && recording.afterGap.size() != recording.readings.size())
        __builtin_trap();
    return 0;
}
