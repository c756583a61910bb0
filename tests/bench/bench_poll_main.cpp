// qen_bench_poll: the whole program (Qt view, tools, threads, real serial layer) against a
// qensim on an emulated 19200-baud line, in the default or the fast rhythm. After the
// start-up reads it measures for a number of seconds: accepted live readings a second,
// how long the line is busy per reading, CPU and resident memory; then how long a fault
// bit raised in the simulator takes to turn its row of the fault list red on screen. With
// --windows, the live plots and the traffic monitor are open all the while.
// scripts/bench_poll.sh runs it for both rhythms.
#include "app/mainwin.h"
#include "journal/link_journal.h"
#include "platform/posix_serial.h"
#include "platform/qt_view.h"
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "platform/userint.h"
#include "protocol/frame_view.h"
#include "registers/dataitem.h"
#include "serial/fast_live_data.h"
#include "serial/line_settings.h"
#include "support/resident_memory.h"
#include "tools/desktop/desktop_tools.h"
#include "ui/panels.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string port, commands;
    double seconds = 20;
    bool fast = false;
    bool windows = false;    // the live plots and the traffic monitor open meanwhile
    bool exceptions = false; // the controller refuses every request meanwhile
    int faultTrials = 10;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Lets the program run (its event loop turning) for ms.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Turns the event loop in small steps until done() holds; false after timeoutMs.
template <typename Done> bool spinUntil(Done done, int timeoutMs, int stepMs = 1) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        runFor(stepMs);
    }
    return true;
}

void command(const std::string &fifo, const std::string &line) {
    std::ofstream out(fifo);
    out << line << "\n";
}

bool faultRowRed() {
    auto *table = qobject_cast<QTableWidget *>(ControlWidget(panelMain, PanelMain::TABLE_1));
    QTableWidgetItem *item = table ? table->item(0, 0) : nullptr;
    return item && item->foreground().color() == QColor(255, 0, 0);
}

bool isLiveExchange(const JournalEntry &e) {
    FrameView request(e.request.data());
    return request.isRead() && request.address() == DATAITEM_OR_ADDRESS;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int tablesRead() {
    int read = 0;
    for (int start : {2548, 2568, 2588, 2608, 2628, 2648})
        read += JournalLastReadMs(start) >= 0;
    return read;
}

int measure(const Options &o) {
    // Start-up: the six parameter tables are read before the live data runs steadily. A
    // table read lost in the default rhythm is not sent again (bringing its page to the
    // front would): after 15 s of live readings the measuring starts without it.
    QElapsedTimer startUpTime;
    startUpTime.start();
    bool ready = spinUntil(
        [&] {
            bool live = JournalCountersNow().liveReplies > 2;
            return live && (tablesRead() == 6 || startUpTime.elapsed() > 15000);
        },
        30000, 50);
    if (!ready) {
        std::fprintf(stderr, "qen_bench_poll: the controller did not come live within 30 s\n");
        return 1;
    }
    // What the start-up took: the time-outs on the way (a slow bus being learned, replies
    // lost) and the requests tried again.
    JournalCounters startUp = JournalCountersNow();
    int tables = tablesRead();
    if (o.windows)
        for (const char *entry : {"TOOLS_PLOTS", "TOOLS_TRAFFIC"})
            if (auto *action = PanelWidget(panelMain)->findChild<QAction *>(entry))
                action->trigger();
    if (o.exceptions)
        command(o.commands, "fault exception");
    runFor(2000);

    uint64_t firstSeq = JournalNewestSeq();
    JournalCounters before = JournalCountersNow();
    double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(static_cast<int>(o.seconds * 1000));
    double elapsed = wall.elapsed() / 1000.0;
    double cpu = cpuSeconds() - cpuBefore;
    JournalCounters after = JournalCountersNow();
    long rss = ResidentKb();

    // How long the line is busy per live reading: from the request to its accepted reply.
    std::vector<double> exchanges;
    long long requestMs = -1;
    for (const JournalEntry &e : JournalSince(firstSeq)) {
        if (!isLiveExchange(e))
            continue;
        if (e.event == JournalEvent::Request)
            requestMs = e.timeMs;
        else if (e.event == JournalEvent::Reply && e.result == 1 && requestMs >= 0)
            exchanges.push_back(static_cast<double>(e.timeMs - requestMs));
    }
    double readings = (after.liveReplies - before.liveReplies) / elapsed;
    double requests = static_cast<double>(after.requests - before.requests) / elapsed;
    double bytesMs = (8 + 57) * LineSettings{}.characterUs() / 1000.0;
    double gapMs = LineSettings{}.frameGapUs() / 1000.0;
    double exchangeMs = median(exchanges);
    // The keep-alive: the password writes, and the time between them.
    std::vector<long long> passwords;
    for (const JournalEntry &e : JournalSince(firstSeq))
        if (e.event == JournalEvent::Request &&
            FrameView(e.request.data()).address() == COMMUNICATION_PASSWORD_ADDRESS)
            passwords.push_back(e.timeMs);
    double keepAliveMin = 0, keepAliveMax = 0;
    for (size_t i = 1; i < passwords.size(); ++i) {
        double apart = (passwords[i] - passwords[i - 1]) / 1000.0;
        keepAliveMin = i == 1 ? apart : std::min(keepAliveMin, apart);
        keepAliveMax = std::max(keepAliveMax, apart);
    }
    if (o.exceptions) {
        command(o.commands, "fault none");
        std::printf("mode=fast+exceptions seconds=%.1f requests_per_s=%.2f passwords=%zu\n",
                    elapsed, requests, passwords.size());
        return 0;
    }

    // A fault bit raised at a random moment, until its row is red; cleared, until black.
    std::vector<double> latencies;
    std::mt19937 random(7);
    for (int i = 0; i < o.faultTrials; ++i) {
        runFor(std::uniform_int_distribution<int>(50, 400)(random));
        QElapsedTimer shown;
        shown.start();
        command(o.commands, "set 2762 1");
        if (!spinUntil(faultRowRed, 5000)) {
            std::fprintf(stderr, "qen_bench_poll: the fault row did not turn red within 5 s\n");
            return 1;
        }
        latencies.push_back(static_cast<double>(shown.elapsed()));
        command(o.commands, "set 2762 0");
        spinUntil([] { return !faultRowRed(); }, 5000);
    }

    std::printf(
        "mode=%s%s seconds=%.1f readings_per_s=%.2f exchange_ms=%.1f bytes_ms=%.1f "
        "gap_ms=%.3f keepalives=%zu keepalive_min_s=%.1f keepalive_max_s=%.1f "
        "cpu_percent=%.2f rss_kb=%ld spoiled=%llu timeouts=%llu fault_median_ms=%.0f "
        "fault_worst_ms=%.0f startup_timeouts=%llu startup_retried=%llu given_up=%llu "
        "tables_read=%d\n",
        o.fast ? "fast" : "default", o.windows ? "+windows" : "", elapsed, readings, exchangeMs,
        bytesMs, gapMs, passwords.size(), keepAliveMin, keepAliveMax, 100.0 * cpu / elapsed, rss,
        static_cast<unsigned long long>(after.crcErrors - before.crcErrors),
        static_cast<unsigned long long>(after.timeOuts - before.timeOuts), median(latencies),
        latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()),
        static_cast<unsigned long long>(startUp.timeOutsSinceOpening),
        static_cast<unsigned long long>(startUp.triedAgain),
        static_cast<unsigned long long>(after.givenUp), tables);
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (arg == "--port")
            o.port = next();
        else if (arg == "--commands")
            o.commands = next();
        else if (arg == "--seconds")
            o.seconds = std::stod(next());
        else if (arg == "--fast")
            o.fast = true;
        else if (arg == "--windows")
            o.windows = true;
        else if (arg == "--exceptions")
            o.exceptions = true;
        else if (arg == "--fault-trials")
            o.faultTrials = std::stoi(next());
    }
    if (o.port.empty() || o.commands.empty()) {
        std::fprintf(stderr, "usage: qen_bench_poll --port DEVICE --commands FIFO "
                             "[--seconds N] [--fast] [--fault-trials N]\n");
        return 2;
    }
    QApplication app(argc, argv);
    platform::SetViewFactory(CreateQtView);
    SetDefaultSerialBackend(&PosixSerialBackend());
    SetFastLiveData(o.fast);
    AddSerialDevice(o.port);
    RegisterUserInterfaceResources();
    RegisterMainwinCallbacks();
    DesktopTools tools({});
    int result = 1;
    QTimer::singleShot(0, &app, [&] {
        result = measure(o);
        // Ended as the technician ends it.
        if (auto *quit =
                qobject_cast<QPushButton *>(ControlWidget(panelMain, PanelMain::QUITBUTTON)))
            quit->click();
    });
    char name[] = "qentool";
    char *args[] = {name, nullptr};
    int status = WinMain(1, args, true, &tools);
    CloseRunTime();
    return result != 0 ? result : status;
}
