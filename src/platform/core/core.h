// The platform core's own state, shared by its rooms (store, panels, registry, loop,
// popups, signals, life cycle). Nothing outside src/platform/core includes this.
#pragma once

#include "platform/userint.h"
#include "platform/view_backend.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

struct Control {
    ControlState state; // what a view shows
    CtrlCallbackPtr callback = nullptr;
    void *callbackData = nullptr;
    std::chrono::steady_clock::time_point nextTick{}; // headless timers
};

struct Panel {
    PanelInfo info;
    std::map<int, Control> controls;
    PanelCallbackPtr callback = nullptr;
    void *callbackData = nullptr;
    std::vector<int> children; // child panels and tab pages
};

struct MenuBar {
    int handle = 0;
    int panel = 0;
    const MenuBarDesc *desc = nullptr;
    std::map<int, MenuCallbackPtr> callbacks; // by item id
};

// Every panel, control and menu bar, behind one lock.
struct Store {
    std::mutex mutex;
    std::map<int, Panel> panels;
    std::map<int, MenuBar> menuBars;
    int nextHandle = 1;
};
Store &TheStore();

// The run-time's life: the view (or the headless loop) and the UI thread.
struct RunTime {
    // Not destroyed at process exit (ErrorCheck ends the program while threads still
    // run): only CloseRunTime releases it.
    ViewBackend *backend = nullptr;
    std::atomic<bool> initialised{false};
    // The program has been asked to end (QuitUserInterface): nothing may wait for a click
    // any more, so popups go to standard error.
    std::atomic<bool> ending{false};
    std::thread::id uiThread;
};
RunTime &TheRunTime();
bool OnUserInterfaceThread();

// Looks a control up under the store lock and runs op(control) on it: the one way into a
// control. Returns op's status, or UIE_BAD_PANEL / UIE_BAD_CONTROL when there is none.
template <typename Op> int WithControl(int panel, int control, Op op) {
    Store &store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    auto p = store.panels.find(panel);
    if (p == store.panels.end())
        return UIE_BAD_PANEL;
    auto c = p->second.controls.find(control);
    if (c == p->second.controls.end())
        return UIE_BAD_CONTROL;
    return op(c->second);
}

// Counts the change and queues it for the view. Called with the store locked, so the view
// receives updates in the order they were made.
void Publish(Control &ctrl, int panel, int control, ControlUpdate::Kind kind, double number = 0.0,
             int integer = 0, const std::string &text = {}, int cell = 0);

// Registry lookups for panels being loaded.
const PanelDesc *FindPanelResource(const std::string &fileName, int panelNumber);
// nullptr for an empty name; sets *unknown when a name is given but nobody registered it.
CtrlCallbackPtr ResolveCtrlCallback(const std::string &name, bool *unknown);
MenuCallbackPtr ResolveMenuCallback(const std::string &name, bool *unknown);

// Popups waiting to be shown on the UI thread: shows them all now.
void ServePopups();
void ResetPopupHandler();

// The headless run-time's event loop, with the timers of the store.
ViewBackend *CreateHeadlessBackend();

void InstallSignalHandlers();
void RemoveSignalHandlers();
void ResetTerminationHandler();

// Counts calls that change a control, when a test has asked for it (testing.h).
void NoteUserInterfaceCall();
// The tests' watcher of calls (testing.h): told of one on the calling thread.
void TellCallWatcher(const char *call, int panel, int control);

} // namespace platform
