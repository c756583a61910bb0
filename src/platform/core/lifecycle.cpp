// The run-time's life: started with the view the program chose (or headless), the event
// loop, and the close that lets a test start afresh.
#include "core.h"

using namespace platform;

namespace {
// With no factory set, InitRunTime starts the headless loop.
ViewFactory viewFactory = nullptr;
} // namespace

RunTime &platform::TheRunTime() {
    static RunTime rt;
    return rt;
}

bool platform::OnUserInterfaceThread() {
    RunTime &rt = TheRunTime();
    // False before InitRunTime and after CloseRunTime, whatever the thread.
    return rt.initialised && std::this_thread::get_id() == rt.uiThread;
}

void platform::SetViewFactory(ViewFactory factory) {
    viewFactory = factory;
}

int InitRunTime(int argc, char **argv) {
    RunTime &rt = TheRunTime();
    // A second call changes nothing and reports success. A factory that returns null gives 0 and
    // leaves the run-time uninitialised.
    if (rt.initialised)
        return 1;
    ViewBackend *view = viewFactory ? viewFactory(argc, argv) : CreateHeadlessBackend();
    if (!view)
        return 0;
    rt.backend = view;
    // The thread that calls InitRunTime becomes the UI thread.
    rt.uiThread = std::this_thread::get_id();
    rt.ending = false;
    rt.initialised = true;
    InstallSignalHandlers();
    return 1;
}

void CloseRunTime() {
    RunTime &rt = TheRunTime();
    if (!rt.initialised)
        return;
    std::vector<int> roots;
    {
        Store &store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        for (auto &[handle, panel] : store.panels)
            if (panel.info.parent == 0)
                roots.push_back(handle);
    }
    // The top-level panels are discarded while the run-time is still initialised, because
    // DiscardPanel refuses otherwise. Pages and children go with their root.
    for (int handle : roots)
        DiscardPanel(handle);
    RemoveSignalHandlers();
    // Popups still waiting are shown before the backend is deleted.
    ServePopups();
    rt.initialised = false;
    delete rt.backend;
    rt.backend = nullptr;
    ResetPopupHandler();
    ResetTerminationHandler();
}

int RunUserInterface() {
    RunTime &rt = TheRunTime();
    if (!rt.initialised)
        return UIE_NOT_INITIALISED;
    return rt.backend->run();
}

int QuitUserInterface(int) {
    RunTime &rt = TheRunTime();
    if (!rt.initialised)
        return UIE_NOT_INITIALISED;
    // Set before quit, so popups that come after it go to standard error. The quit code argument
    // is ignored.
    rt.ending = true;
    rt.backend->quit();
    return UIE_OK;
}

bool IsUserInterfaceThread() {
    return OnUserInterfaceThread();
}

void RunPostedCalls() {
    RunTime &rt = TheRunTime();
    if (rt.initialised && OnUserInterfaceThread())
        rt.backend->runPosted();
}

void PostToUserInterface(std::function<void()> fn) {
    RunTime &rt = TheRunTime();
    // Calls posted while the run-time is not initialised are dropped.
    if (rt.initialised)
        rt.backend->post(std::move(fn));
}
