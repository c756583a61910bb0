// SIGINT and SIGTERM: the handler only writes a byte to a pipe; a watcher thread turns it
// into a call of the termination handler on the UI thread.
#include "core.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

using namespace platform;

namespace {

std::function<void()> terminationHandler;
std::atomic<int> lastSignal{0};
int signalPipe[2] = {-1, -1};
std::thread *signalWatcher = nullptr; // never destroyed at exit while it runs

void onSignal(int number) {
    char byte = static_cast<char>(number);            // SIGINT, SIGTERM: never 0
    ssize_t ignored = write(signalPipe[1], &byte, 1); // async-signal-safe
    (void)ignored;
}

void watchSignals() {
    for (;;) {
        char byte;
        ssize_t n = read(signalPipe[0], &byte, 1);
        if (n <= 0 || byte == 0)
            return; // pipe closed or shutdown byte
        lastSignal = byte;
        PostToUserInterface([] {
            if (terminationHandler)
                terminationHandler();
        });
    }
}

} // namespace

void platform::InstallSignalHandlers() {
    if (signalPipe[0] >= 0)
        return;
    if (pipe(signalPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signalWatcher = new std::thread(watchSignals);
}

void platform::RemoveSignalHandlers() {
    if (signalPipe[0] < 0)
        return;
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    char stop = 0;
    ssize_t ignored = write(signalPipe[1], &stop, 1);
    (void)ignored;
    signalWatcher->join();
    delete signalWatcher;
    signalWatcher = nullptr;
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void platform::ResetTerminationHandler() {
    terminationHandler = nullptr;
}

int TerminationSignal() {
    return lastSignal;
}

void SetTerminationHandler(std::function<void()> handler) {
    terminationHandler = std::move(handler);
}
