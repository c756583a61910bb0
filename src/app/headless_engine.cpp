/*
 * Starts the engine without panels, runs the job on a worker thread while this thread serves the
 * user interface, then stops the communication thread, closes the port and undoes the keep-alive
 * and rhythm settings.
 */
#include "app/headless_engine.h"

#include "engine/ems.h"
#include "platform/runtime.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/fast_live_data.h"
#include "serial/link.h"

#include <atomic>
#include <thread>

int RunEngineWithoutPanels(const std::function<int()> &job,
                           const std::function<void()> &onTermination) {
    if (InitRunTime(0, nullptr) == 0)
        return -1;
    fillDataItemTables();
    fillCommunicationPassword();
    Link &link = TheLink();
    link.enableQueries();
    SetJobsRhythm(true);
    link.setKeepAlivePeriod(KEEP_ALIVE_PERIOD_MS);
    RS232COMThreadHandle = nullptr;
    InitCommunicationThread();
    SetTerminationHandler(onTermination);

    std::atomic<int> status{0};
    std::thread worker([&] {
        status = job();
        // Posting the quit makes RunUserInterface return once the job has finished; status is read
        // only after the join.
        PostToUserInterface([] { QuitUserInterface(0); });
    });
    RunUserInterface();
    worker.join();

    SetTerminationHandler(nullptr);
    // The stop flag is raised first, and the port is closed only after the communication thread
    // reports that it has ended, while popups go on being served.
    RS232COMThreadStop = 1;
    WaitOnUserInterface([] { return RS232COMThreadStatue != 0; });
    ReleaseThread(RS232COMThreadHandle);
    RS232COMThreadHandle = nullptr;
    if (link.comConfigure_success_flag() == 1)
        link.close();
    link.setKeepAlivePeriod(0);
    SetJobsRhythm(false);
    return status;
}
