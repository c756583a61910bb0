// qensim: runs the controller simulator until killed.
#include "console.h"
#include "qentool_version.h"
#include "simulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Written only by the signal handler and read by the main loop. The loop wakes at least every 200
// ms, so a signal ends it within about that time.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) {
    stopRequested = 1;
}

const char *usage =
    "Usage: qensim [options]\n"
    "\n"
    "Simulates the motor controller (Modbus RTU slave 1, 19200 baud, 8 data bits, odd\n"
    "parity, 1 stop bit) on a pseudo-terminal. Prints the device to open on its first\n"
    "line of output, then runs until killed (Ctrl+C, SIGTERM).\n"
    "\n"
    "Like the real controller it answers nothing but the password write (register 5185,\n"
    "value 0x5D00) until it has seen it. It has the parameter registers 2548-2562,\n"
    "2568-2574, 2588-2603, 2608-2613, 2628-2638 and 2648-2662, the live data 2748-2773,\n"
    "which moves (about 48 V battery, speed and throttle rising and falling,\n"
    "temperatures, the hall state stepping through its positions), and 5185. A request\n"
    "for any other register, or a write to the live data, gets exception 2; a function\n"
    "other than 3 and 6 gets exception 1. Writing 1 to 2654 restores the factory\n"
    "parameters; writing 1 to 2655 stores them.\n"
    "\n"
    "Options:\n"
    "  --line-timing     deliver bytes at the pace of a 19200-baud line\n"
    "  --adapter-latency MS\n"
    "                    hand reply bytes over in chunks every MS, as a USB adapter's\n"
    "                    latency timer does (16 is a common default)\n"
    "  --bus-turnaround MS\n"
    "                    lose a request that starts sooner than MS after the last byte of\n"
    "                    the controller's own reply, as an RS-485 slave still driving the\n"
    "                    line would (default 3.5 characters, 2 ms; counted by stats)\n"
    "  --fault MODE      spoil replies: none, drop, delay, split, corrupt, other-slave,\n"
    "                    exception (code 4), silent (answer nothing)\n"
    "  --every N         spoil only every Nth reply (default 1)\n"
    "  --delay MS        how late a delayed reply comes (default 300)\n"
    "  --gap MS          pause between the pieces of a split reply (default 50)\n"
    "  --link PATH       also make PATH a link to the device (kept across replugs)\n"
    "  --no-password     answer without waiting for the password\n"
    "  --exit-with-parent  end when the program that started this one ends\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "\n"
    "Commands on standard input (type help to list them): get, set, freeze, thaw,\n"
    "fault, refuse, accept, lock, unplug, replug, stats.\n";

// Accepts only a whole argument as a number, with the base chosen by its prefix as strtol does. An
// empty argument passes as 0.
bool number(const char *text, int *value) {
    char *end = nullptr;
    long v = std::strtol(text, &end, 0);
    if (!end || *end != '\0')
        return false;
    *value = static_cast<int>(v);
    return true;
}

} // namespace

// Descriptors 0 to 2 held open: started with one of them closed, the first pseudo-terminal
// would take its number, and the console would read the wire's bytes as commands.
void holdStandardDescriptors() {
    // Going from 0 upward, every lower descriptor is already open when one is found closed. open
    // then returns the lowest free number, which is that same descriptor.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

int main(int argc, char **argv) {
    holdStandardDescriptors();
    qensim::Options options;
    // A parent that ends leaves this process reparented, so getppid() stops matching the value
    // saved here.
    pid_t parent = 0; // watched: the demo's simulator must not outlive qentool
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Consumes the argument after an option as its number, or ends the process with status 2
        // when the argument is missing or not a whole number.
        auto value = [&](int *out) {
            if (i + 1 >= argc || !number(argv[i + 1], out)) {
                std::fprintf(stderr, "qensim: %s needs a number\n", arg.c_str());
                std::exit(2);
            }
            ++i;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("qensim %s\n", QENTOOL_VERSION);
            return 0;
        } else if (arg == "--line-timing") {
            options.lineTiming = true;
        } else if (arg == "--fault" && i + 1 < argc) {
            if (!qensim::ParseFault(argv[++i], &options.fault)) {
                std::fprintf(stderr, "qensim: unknown fault %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--every") {
            value(&options.faultEvery);
        } else if (arg == "--adapter-latency") {
            value(&options.adapterLatencyMs);
        } else if (arg == "--bus-turnaround") {
            // value() fills only an int, so the number goes through ms before it is stored.
            int ms = 0;
            value(&ms);
            options.turnaroundMs = ms;
        } else if (arg == "--delay") {
            value(&options.delayMs);
        } else if (arg == "--gap") {
            value(&options.gapMs);
        } else if (arg == "--link" && i + 1 < argc) {
            options.link = argv[++i];
        } else if (arg == "--no-password") {
            options.requirePassword = false;
        } else if (arg == "--exit-with-parent") {
            parent = getppid();
        } else {
            std::fprintf(stderr, "qensim: unknown option %s\n\n%s", arg.c_str(), usage);
            return 2;
        }
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // With SIGPIPE ignored, a write to a closed reader fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    qensim::Simulator sim(options);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "qensim: %s\n", error.c_str());
        return 1;
    }
    // The device path must be the first line of stdout. The flush sends it at once even when
    // stdout is a pipe and therefore fully buffered.
    std::printf("%s\n", sim.devicePath().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "qensim: controller simulator on %s (slave 1, 19200 8O1)\n",
                 sim.devicePath().c_str());

    std::string pending;
    bool input = true;
    while (!stopRequested) {
        // Checked on every pass, so the simulator ends within about 200 ms of its parent.
        if (parent != 0 && getppid() != parent)
            break;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // A timeout, or poll ending early on a signal (-1), just loops back to check the stop
        // conditions. Once stdin is gone, sleeping replaces poll, because poll would report an
        // ended stdin readable at once and spin.
        if (!input || poll(&p, 1, 200) <= 0) {
            if (!input)
                usleep(200000);
            continue;
        }
        char buffer[256];
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error: the console is given up for good, but serving goes on.
        if (n <= 0) {
            input = false; // no console: just serve until killed
            continue;
        }
        // Bytes gather until a newline. Each whole line runs as a command and its text is removed,
        // while a partial line waits for the rest.
        pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string answer = RunConsoleCommand(sim, pending.substr(0, end));
            if (!answer.empty()) {
                std::fputs(answer.c_str(), stdout);
                // Answers without a final newline get one. The help text already ends in one, so
                // it is not doubled.
                if (answer.back() != '\n')
                    std::fputc('\n', stdout);
                std::fflush(stdout);
            }
            pending.erase(0, end + 1);
        }
    }
    // Reached on SIGINT, SIGTERM or the parent's end.
    sim.stop();
    return 0;
}
