// qentool as a process, asked to end by SIGTERM or SIGINT just as its port is lost (while
// the communication thread raises its popups): it ends with status 0, promptly, every time.
#include "sim/simulator.h"
#include "support/program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Starts qentool offscreen on device, connecting at once; its output goes nowhere, and
// what it remembers between runs goes to configuration, not the user's own.
pid_t startQentool(const std::string &device, const std::string &configuration) {
    // What the program remembers and keeps (window places, snapshots) stays the test's.
    return StartProgram(
        QENTOOL_PATH, {"--port", device, "--connect"},
        EnvironmentWith({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=/tmp",
                         "XDG_CONFIG_HOME=" + configuration, "XDG_DATA_HOME=" + configuration}),
        "");
}

// Waits up to limitMs for the process to end; its status, or -1000 if it did not.
int waitForExit(pid_t pid, int limitMs, long long *tookMs) {
    auto start = Clock::now();
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            *tookMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        if (Clock::now() - start > std::chrono::milliseconds(limitMs)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1000;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(QuitTrials, SignalJustAsThePortIsLost) {
    const int trials = 12;
    long long worst = 0;
    char folder[] = "/tmp/qentool-quit-config-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string configuration = folder;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        qensim::Options options;
        options.lineTiming = true;
        options.link = "/tmp/qentool-quit-" + std::to_string(getpid()) + "-tty";
        qensim::Simulator sim(options);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        pid_t pid = startQentool(sim.devicePath(), configuration);
        ASSERT_GT(pid, 0);
        auto deadline = Clock::now() + std::chrono::seconds(15);
        while (sim.repliesSent() < 3 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(sim.repliesSent(), 3) << "qentool never got polling";
        sim.unplug();
        // The signal lands anywhere from before the loss is noticed to well after its
        // popups are up.
        std::this_thread::sleep_for(std::chrono::milliseconds(60 * trial));
        int signal = trial % 2 ? SIGINT : SIGTERM;
        kill(pid, signal);
        long long took = 0;
        int status = waitForExit(pid, 5000, &took);
        EXPECT_EQ(status, 0) << (status == -1000 ? "still running 5 s after the signal" : "");
        std::printf("trial %2d: %s after %4d ms of loss, ended in %lld ms, status %d\n", trial,
                    signal == SIGINT ? "SIGINT " : "SIGTERM", 60 * trial, took, status);
        worst = std::max(worst, took);
    }
    std::printf("worst time to end: %lld ms over %d trials\n", worst, trials);
    std::system(("rm -rf " + configuration).c_str());
}

} // namespace
