// qen_soak: the whole program (WinMain, its threads, the real serial layer) headless for a
// number of minutes against a qensim whose console it drives through every fault mode in
// turn; then the figures of each phase and of the whole run. scripts/soak.sh runs it.
#include "app/mainwin.h"
#include "journal/link_journal.h"
#include "platform/posix_serial.h"
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "platform/userint.h"
#include "protocol/frame_view.h"
#include "protocol/results.h"
#include "registers/dataitem.h"
#include "serial/link.h"
#include "support/resident_memory.h"
#include "ui/panels.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Figures for one fault mode. The counts are differences of the cumulative journal counters
// between the start and the end of the phase. largestGapMs is the longest time between two
// accepted live readings.
struct Phase {
    std::string fault;
    uint64_t accepted = 0, spoiled = 0, timeOuts = 0, live = 0;
    long long largestGapMs = 0;
    double seconds = 0;
};

// Guards the list against appends by the popup handler. main prints the list only after WinMain
// has returned and the soak thread has been joined.
std::mutex popupMutex;
std::vector<std::string> popups;

// Replies that arrived but were rejected: CRC or parity errors, another slave, another function,
// exception codes 1 to 4, no table. The counters are cumulative, so a phase takes spoiled(after)
// minus spoiled(before).
uint64_t spoiled(const JournalCounters &c) {
    return c.crcErrors + c.parityErrors + c.foreignSlave + c.otherFunction + c.exceptions[1] +
           c.exceptions[2] + c.exceptions[3] + c.exceptions[4] + c.noTable;
}

// Reads the journal as it grows: gaps between accepted live readings, per phase.
class GapWatch {
  public:
    // Only a Reply stored by unpacking a read, whose request went to DATAITEM_OR_ADDRESS, counts
    // as live. last_ carries over between phases, so a phase's first gap is measured from the last
    // live reading of the phase before it. For example, readings at 1000 and 1350 ms give a gap of
    // 350.
    void update(Phase &phase) {
        for (const JournalEntry &e : JournalSince(seen_)) {
            seen_ = e.seq;
            bool live = e.event == JournalEvent::Reply && e.result == UNPACK_READ_STORED &&
                        FrameView(e.request.data()).address() == DATAITEM_OR_ADDRESS;
            if (!live)
                continue;
            if (last_ >= 0)
                phase.largestGapMs = std::max(phase.largestGapMs, e.timeMs - last_);
            last_ = e.timeMs;
        }
    }

  private:
    // Sequence number of the last entry looked at. It is passed to JournalSince on the next call.
    uint64_t seen_ = 0;
    // -1 until the first live reading, so no gap is measured from the start of the soak.
    long long last_ = -1;
};

// Opens, writes one line and closes on each call. Opening a FIFO for writing waits until it has a
// reader.
void command(const std::string &fifo, const std::string &line) {
    std::ofstream out(fifo);
    out << line << "\n";
}

} // namespace

int main(int argc, char *argv[]) {
    std::string device, fifo;
    double minutes = 1;
    // Arguments are read in pairs. Unknown flags are skipped together with their value, and a lone
    // last argument is ignored. std::stod throws if --minutes is not a number.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--port")
            device = argv[i + 1];
        else if (arg == "--commands")
            fifo = argv[i + 1];
        else if (arg == "--minutes")
            minutes = std::stod(argv[i + 1]);
    }
    if (device.empty() || fifo.empty()) {
        std::fprintf(stderr, "usage: qen_soak --port DEVICE --commands FIFO --minutes N\n");
        return 2;
    }
    SetDefaultSerialBackend(&PosixSerialBackend());
    AddSerialDevice(device);
    RegisterUserInterfaceResources();
    RegisterMainwinCallbacks();
    SetPopupHandler([](const std::string &title, const std::string &text) {
        std::lock_guard<std::mutex> lock(popupMutex);
        popups.push_back(title + ": " + text);
    });

    // Nine phases. The run starts and ends with "none", so its last figures are fault-free. Each
    // phase lasts minutes*60/9 seconds, so 9 minutes gives 60 s each.
    const char *faults[] = {"none",        "drop",      "delay",  "split", "corrupt",
                            "other-slave", "exception", "silent", "none"};
    std::vector<Phase> phases;
    long rssStart = 0, rssEnd = 0;
    std::string writeResult = "not made";
    // Drives the run while WinMain runs on the main thread. It captures phases, rssStart, rssEnd
    // and writeResult by reference, and main reads them only after join.
    std::thread soak([&] {
        auto phaseLength = std::chrono::duration<double>(minutes * 60 / std::size(faults));
        std::this_thread::sleep_for(std::chrono::seconds(5)); // connected and polling
        // The memory baseline is taken after the 5 s settle, not at process start.
        rssStart = ResidentKb();
        GapWatch gaps;
        for (size_t p = 0; p < std::size(faults); ++p) {
            Phase phase;
            phase.fault = faults[p];
            // Every second reply spoiled (silent: none answered): degraded, not dead.
            command(fifo, "fault " + phase.fault + " 2");
            JournalCounters before = JournalCountersNow();
            auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < phaseLength) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                gaps.update(phase);
                // p == 9/2 == 4, the "corrupt" phase. The check on writeResult makes the write
                // happen once. 3*32767/5 is 19660.2, and the read-back below expects 19660.
                if (p == std::size(faults) / 2 && writeResult == "not made") {
                    // Mid-run, "Throttle max volt" = 3 V, as its "OK" stores it.
                    dataItem4[1].value = 3 * 32767.0 / 5;
                    dataItem4[1].writeFlag = 1;
                    writeResult = "made";
                }
            }
            JournalCounters after = JournalCountersNow();
            phase.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            phase.accepted = after.repliesAccepted - before.repliesAccepted;
            phase.spoiled = spoiled(after) - spoiled(before);
            // Partial replies count as time-outs here.
            phase.timeOuts =
                after.timeOuts + after.partialReplies - before.timeOuts - before.partialReplies;
            phase.live = after.liveReplies - before.liveReplies;
            phases.push_back(phase);
        }
        // Did the write arrive? Read the table back from the controller.
        dataItem4[0].readFlag = 1;
        long long asked = MonotonicClockMs();
        while (JournalLastReadMs(2608) < asked && MonotonicClockMs() - asked < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writeResult = dataItem4[1].value == 19660
                          ? "arrived (read back 19660 = 3.00 V)"
                          : "LOST (read back " + std::to_string(dataItem4[1].value) + ")";
        rssEnd = ResidentKb();
        // Quitting is posted to the interface thread so that WinMain returns, which lets main go
        // on to join this thread.
        PostToUserInterface([] { QuitCallback(panelMain, 0, EVENT_COMMIT, nullptr, 0, 0); });
    });
    char name[] = "qen_soak";
    char *programArgv[] = {name, nullptr};
    int status = WinMain(1, programArgv, true);
    soak.join();
    CloseRunTime();

    // live/s is live replies divided by the phase's seconds. In the whole-run row the counts and
    // seconds are summed, but the largest gap is the maximum over the phases.
    std::printf("\n%-12s %8s %10s %9s %9s %10s %12s\n", "fault", "seconds", "live/s", "accepted",
                "spoiled", "time-outs", "largest gap");
    Phase total;
    for (const Phase &p : phases) {
        std::printf("%-12s %8.0f %10.2f %9llu %9llu %10llu %9lld ms\n", p.fault.c_str(), p.seconds,
                    p.live / p.seconds, static_cast<unsigned long long>(p.accepted),
                    static_cast<unsigned long long>(p.spoiled),
                    static_cast<unsigned long long>(p.timeOuts), p.largestGapMs);
        total.seconds += p.seconds;
        total.live += p.live;
        total.accepted += p.accepted;
        total.spoiled += p.spoiled;
        total.timeOuts += p.timeOuts;
        total.largestGapMs = std::max(total.largestGapMs, p.largestGapMs);
    }
    std::printf("%-12s %8.0f %10.2f %9llu %9llu %10llu %9lld ms\n", "whole run", total.seconds,
                total.live / total.seconds, static_cast<unsigned long long>(total.accepted),
                static_cast<unsigned long long>(total.spoiled),
                static_cast<unsigned long long>(total.timeOuts), total.largestGapMs);
    std::printf("\nresident memory: %ld kB at the start, %ld kB at the end\n", rssStart, rssEnd);
    std::printf("popups raised: %zu\n", popups.size());
    for (const std::string &p : popups)
        std::printf("  %s\n", p.c_str());
    std::printf("parameter write made mid-run: %s\n", writeResult.c_str());
    std::printf("program ended with status %d\n", status);
    // rfind with position 0 is a prefix test. The run succeeds only if WinMain returned 0 and the
    // write was read back.
    return status == 0 && writeResult.rfind("arrived", 0) == 0 ? 0 : 1;
}
