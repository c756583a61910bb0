// User actions delivered to their callbacks on the UI thread: a control's event, a menu
// entry, a panel's close button.
#include "core.h"

using namespace platform;

// Only the UI thread may fire. The callback and its data are copied under the lock and called
// after the lock is released, so the callback can call the store's functions without blocking on
// the mutex. A control with no callback still returns UIE_OK.
int FireCtrlEvent(int panel, int control, int event) {
    if (!OnUserInterfaceThread())
        return UIE_WRONG_THREAD;
    CtrlCallbackPtr callback = nullptr;
    void *data = nullptr;
    int status = WithControl(panel, control, [&](Control &ctrl) {
        callback = ctrl.callback;
        data = ctrl.callbackData;
        return UIE_OK;
    });
    if (status != UIE_OK)
        return status;
    if (callback)
        callback(panel, control, event, data, 0, 0);
    return UIE_OK;
}

int FireMenuItem(int menuBar, int menuItem) {
    if (!OnUserInterfaceThread())
        return UIE_WRONG_THREAD;
    MenuCallbackPtr callback = nullptr;
    int panel = 0;
    {
        Store &store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        auto it = store.menuBars.find(menuBar);
        if (it == store.menuBars.end())
            return UIE_BAD_PANEL;
        panel = it->second.panel;
        const MenuItemDesc *item = nullptr;
        for (const auto &candidate : it->second.desc->items)
            if (candidate.id == menuItem)
                item = &candidate;
        if (!item)
            return UIE_BAD_CONTROL;
        if (item->dimmed)
            return UIE_OK; // a dimmed entry cannot be chosen
        // operator[] adds a null entry for an id without one, and a null callback is not called.
        callback = it->second.callbacks[menuItem];
    }
    if (callback)
        callback(menuBar, menuItem, nullptr, panel);
    return UIE_OK;
}

// Like the other two: it copies under the lock and calls once the lock is released.
int FirePanelClose(int panel) {
    if (!OnUserInterfaceThread())
        return UIE_WRONG_THREAD;
    PanelCallbackPtr callback = nullptr;
    void *data = nullptr;
    {
        Store &store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        auto it = store.panels.find(panel);
        if (it == store.panels.end())
            return UIE_BAD_PANEL;
        callback = it->second.callback;
        data = it->second.callbackData;
    }
    if (callback)
        callback(panel, EVENT_CLOSE, data, 0, 0);
    return UIE_OK;
}
