// The real engine and serial layer, headless, against the simulator over a
// pseudo-terminal (its device named by a link, so it can be unplugged and plugged in again).
#pragma once

#include "app/mainwin.h"
#include "engine/ems.h"
#include "modbus/modbus.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/link.h"
#include "serial/rs232.h"
#include "serial/sample5.h"
#include "sim/simulator.h"
#include "support/headless_system.h"
#include "ui/panels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A device name of the test's own, kept across an unplug and a replug.
inline std::string linkPath() {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/qentool-test-" + std::to_string(getpid()) +
           "-tty";
}

class SimulatorLink : public HeadlessSystem {
  protected:
    using Clock = std::chrono::steady_clock;

    // What the simulator is started with: a fixture may change it before SetUp.
    qensim::Options simOptions() const {
        qensim::Options options = wire;
        options.link = linkPath();
        options.gapMs = 50;
        return options;
    }

    void SetUp() override {
        HeadlessSystem::SetUp();
        sim = std::make_unique<qensim::Simulator>(simOptions());
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        AddSerialDevice(sim->devicePath());
        RefreshComSelect();
        SetCtrlVal(child, PanelCom::COMSELECT, 1); // named devices come first
        InitThread();
    }

    void TearDown() override {
        RS232COMThreadStop = 1;
        RefreshUIThreadStop = 1;
        WaitOnUserInterface([] { return RS232COMThreadStatue && RefreshUIThreadStatue; });
        ReleaseThread(RS232COMThreadHandle);
        ReleaseThread(RefreshUIThreadHandle);
        RS232COMThreadHandle = RefreshUIThreadHandle = nullptr;
        if (TheLink().comConfigure_success_flag() == 1)
            CloseCom(TheLink().active_comselect());
        sim->stop();
        HeadlessSystem::TearDown();
    }

    // Serves popups (as the UI thread does) until done() holds or the time is up.
    bool waitFor(const std::function<bool()> &done, int timeoutMs = 8000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The UI thread does its work meanwhile (the lamps it shows, say).
        WaitOnUserInterface([&] {
            RunPostedCalls();
            return done() || Clock::now() > deadline;
        });
        return done();
    }

    // What the controller saw, for failure messages.
    std::string requestLog() {
        std::string text;
        for (const auto &r : sim->requests())
            text += std::to_string(r.function) + ":" + std::to_string(r.address) + ":" +
                    std::to_string(r.countOrValue) + (r.answered ? "" : "(unanswered)") + " ";
        for (const auto &p : popups)
            text += "[" + p + "] ";
        return text;
    }

    void configure() { FireCtrlEvent(child, PanelCom::CONFIGURE, EVENT_COMMIT); }

    void connect() {
        configure();
        ASSERT_EQ(TheLink().comConfigure_success_flag(), 1)
            << (popups.empty() ? "" : popups.back());
        ASSERT_TRUE(waitFor([] { return TheLink().hci_commnication_enable_3421() == 1; }));
    }

    // Reads the simulator answered, in order, as start addresses.
    std::vector<int> answeredReads() {
        std::vector<int> reads;
        for (const auto &r : sim->requests())
            if (r.function == 3 && r.answered)
                reads.push_back(r.address);
        return reads;
    }

    int liveReadsSince(long long sinceMs) {
        int n = 0;
        for (const auto &r : sim->requests())
            if (r.function == 3 && r.address == 2748 && r.atMs >= sinceMs && r.answered)
                ++n;
        return n;
    }

    static long long nowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   Clock::now().time_since_epoch())
            .count();
    }

    // Requests the simulator has received so far.
    int requestsSeen() { return static_cast<int>(sim->requests().size()); }

    std::unique_ptr<qensim::Simulator> sim;
    qensim::Options wire = [] {
        qensim::Options o;
        o.lineTiming = true; // a 19200-baud line, by default
        return o;
    }();
};
