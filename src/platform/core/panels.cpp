// Panels: made from their resource descriptions, shown, hidden and discarded. Tab pages
// are panels of their own, children of the panel that holds the tab control.
#include "core.h"

#include <cstdio>

using namespace platform;

namespace {

struct LoadResult {
    // Only the first unknown name is recorded. LoadPanel reports it and does not build the panel.
    std::string unknownCallback; // the first callback name nobody registered
};

void initControl(Control &ctrl, const CtrlDesc &desc, LoadResult &result) {
    ControlState &state = ctrl.state;
    state.desc = &desc;
    state.visible = desc.visible;
    bool unknown = false;
    ctrl.callback = ResolveCtrlCallback(desc.callback, &unknown);
    // An empty name resolves to no callback and is not counted as unknown.
    if (unknown && result.unknownCallback.empty())
        result.unknownCallback = desc.callback;
    switch (desc.kind) {
    case CtrlKind::Ring:
        state.items = desc.items;
        // initialItem is a position in items. One outside the list leaves the ring's integer unset
        // here.
        if (desc.initialItem >= 0 && desc.initialItem < static_cast<int>(desc.items.size()))
            state.integer = desc.items[desc.initialItem].value;
        break;
    case CtrlKind::TextMsg:
    case CtrlKind::CommandButton:
        state.text = desc.label;
        break;
    case CtrlKind::Led:
        state.onColor = desc.onColor;
        state.offColor = desc.offColor;
        break;
    case CtrlKind::Table:
        // The description's cells fill the table row by row. Extra cells are ignored, missing ones
        // stay empty, and every colour starts as black.
        state.cells.assign(static_cast<size_t>(desc.rows * desc.cols), std::string());
        for (size_t i = 0; i < desc.cells.size() && i < state.cells.size(); ++i)
            state.cells[i] = desc.cells[i];
        state.cellColors.assign(state.cells.size(), 0x000000);
        break;
    case CtrlKind::Timer:
        state.interval = desc.interval;
        state.enabled = desc.enabled;
        break;
    default:
        break;
    }
}

// Called with the store locked.
int createPanel(Store &store, int parent, const std::string &name, const std::string &title,
                int width, int height, const std::vector<CtrlDesc> &controls,
                const LayoutItem *layout, bool isPage, LoadResult &result) {
    // Panels and menu bars take handles from the same counter, so a panel's handle never equals a
    // menu bar's.
    int handle = store.nextHandle++;
    Panel &panel = store.panels[handle];
    panel.info.handle = handle;
    panel.info.parent = parent;
    panel.info.name = name;
    panel.info.title = title;
    panel.info.width = width;
    panel.info.height = height;
    panel.info.isPage = isPage;
    panel.info.layout = layout;
    for (const auto &desc : controls) {
        // controlIds keeps the description's order, while the controls map is ordered by id.
        panel.info.controlIds.push_back(desc.id);
        initControl(panel.controls[desc.id], desc, result);
    }
    if (parent != 0)
        store.panels[parent].children.push_back(handle);
    for (auto &[id, ctrl] : store.panels[handle].controls) {
        if (ctrl.state.desc->kind != CtrlKind::Tab)
            continue;
        for (const auto &page : ctrl.state.desc->pages) {
            // Each tab page becomes a child panel of its own, with no size and marked as a page.
            // This recursion may insert into store.panels; std::map does not move existing
            // elements, so ctrl stays valid.
            int pageHandle = createPanel(store, handle, page.name, page.caption, 0, 0,
                                         page.controls, &page.layout, true, result);
            // pageHandles follows page order, so tab index i names pageHandles[i].
            ctrl.state.pageHandles.push_back(pageHandle);
        }
    }
    return handle;
}

void collectSubtree(Store &store, int panel, std::vector<int> &out) {
    // Collects in preorder and includes the handle even when no such panel exists.
    out.push_back(panel);
    auto it = store.panels.find(panel);
    if (it == store.panels.end())
        return;
    for (int child : it->second.children)
        collectSubtree(store, child, out);
}

// Called with the store locked: the panel, its pages and children, and its menu bar.
void eraseSubtree(Store &store, int panel) {
    std::vector<int> doomed;
    collectSubtree(store, panel, doomed);
    int parent = store.panels[panel].info.parent;
    if (parent != 0 && store.panels.count(parent))
        std::erase(store.panels[parent].children, panel);
    for (int handle : doomed) {
        // Each erased panel takes its menu bar with it.
        if (int bar = store.panels[handle].info.menuBar)
            store.menuBars.erase(bar);
        store.panels.erase(handle);
    }
}

int setPanelVisible(int panel, bool visible) {
    RunTime &rt = TheRunTime();
    if (!rt.initialised)
        return UIE_NOT_INITIALISED;
    {
        Store &store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        auto it = store.panels.find(panel);
        if (it == store.panels.end())
            return UIE_BAD_PANEL;
        // The flag is changed under the lock, and the view is told only after the lock is
        // released.
        it->second.info.visible = visible;
    }
    if (OnUserInterfaceThread())
        rt.backend->panelVisibilityChanged(panel);
    else
        rt.backend->post([panel] { TheRunTime().backend->panelVisibilityChanged(panel); });
    return UIE_OK;
}

} // namespace

// Copies the info under the lock. Returns false for an unknown panel.
bool platform::GetPanelInfo(int panel, PanelInfo *info) {
    Store &store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    auto it = store.panels.find(panel);
    if (it == store.panels.end())
        return false;
    *info = it->second.info;
    return true;
}

int LoadPanel(int parentPanel, const char *fileName, int panelResourceId) {
    RunTime &rt = TheRunTime();
    if (!rt.initialised)
        return UIE_NOT_INITIALISED;
    if (!OnUserInterfaceThread())
        return UIE_WRONG_THREAD;
    // A null file name is looked up as an empty one. A parent of 0 makes a top-level panel.
    std::string file = fileName ? fileName : "";
    const PanelDesc *desc = FindPanelResource(file, panelResourceId);
    if (!desc)
        return UIE_NO_RESOURCE;
    int handle;
    LoadResult result;
    {
        Store &store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        if (parentPanel != 0 && store.panels.find(parentPanel) == store.panels.end())
            return UIE_BAD_PANEL;
        // The whole panel, its pages and its menu bar are built under one lock, so no other thread
        // sees a half-built panel.
        handle = createPanel(store, parentPanel, desc->name, desc->title, desc->width, desc->height,
                             desc->controls, &desc->layout, false, result);
        // Only the top-level panel gets the escape control; pages get none.
        store.panels[handle].info.escapeControl = desc->escapeControl;
        if (desc->hasMenuBar) {
            int bar = store.nextHandle++;
            MenuBar &menu = store.menuBars[bar];
            menu.handle = bar;
            menu.panel = handle;
            menu.desc = &desc->menuBar;
            for (const auto &item : desc->menuBar.items) {
                bool unknown = false;
                // Each item gets an entry in the map, even when its callback name is empty.
                menu.callbacks[item.id] = ResolveMenuCallback(item.callback, &unknown);
                if (unknown && result.unknownCallback.empty())
                    result.unknownCallback = item.callback;
            }
            store.panels[handle].info.menuBar = bar;
            store.panels[handle].info.menuDesc = &desc->menuBar;
        }
        // A misspelt callback name would give a button that silently does nothing.
        if (!result.unknownCallback.empty()) {
            // Erases everything built so far, including the menu bar, whose handle was stored in
            // info first.
            eraseSubtree(store, handle);
            std::fprintf(stderr,
                         "LoadPanel: panel %d of \"%s\" names the callback \"%s\", which the "
                         "program does not have\n",
                         panelResourceId, file.c_str(), result.unknownCallback.c_str());
            return UIE_UNKNOWN_CALLBACK;
        }
    }
    // The view hears of the panel only once it is complete, and outside the lock.
    rt.backend->panelLoaded(handle);
    return handle;
}

int GetPanelHandleFromTabPage(int panel, int tabControl, int pageIndex, int *tabPanelHandle) {
    return WithControl(panel, tabControl, [&](Control &ctrl) {
        const auto &pages = ctrl.state.pageHandles;
        if (ctrl.state.desc->kind != CtrlKind::Tab || pageIndex < 0 ||
            pageIndex >= static_cast<int>(pages.size()))
            return UIE_BAD_VALUE;
        // A null tabPanelHandle only checks the page index. A control that is not a tab gives
        // UIE_BAD_VALUE.
        if (tabPanelHandle)
            *tabPanelHandle = pages[pageIndex];
        return UIE_OK;
    });
}

int DisplayPanel(int panel) {
    return setPanelVisible(panel, true);
}
int HidePanel(int panel) {
    return setPanelVisible(panel, false);
}

bool IsPanelVisible(int panel) {
    PanelInfo info;
    // False for an unknown panel as well as a hidden one.
    return GetPanelInfo(panel, &info) && info.visible;
}

int DiscardPanel(int panel) {
    RunTime &rt = TheRunTime();
    if (!rt.initialised)
        return UIE_NOT_INITIALISED;
    if (!OnUserInterfaceThread())
        return UIE_WRONG_THREAD;
    PanelInfo info;
    if (!GetPanelInfo(panel, &info))
        return UIE_BAD_PANEL;
    if (info.isPage)
        return UIE_BAD_PANEL; // pages go with their panel
    // The view is told before the store is erased, while the panel still exists there.
    // GetPanelInfo released its own lock before this one is taken.
    rt.backend->panelDiscarded(panel);
    Store &store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    eraseSubtree(store, panel);
    return UIE_OK;
}

// There is no thread check. It replaces any earlier callback and data, and a null callback means
// nothing runs when the panel is closed.
int SetPanelCallback(int panel, PanelCallbackPtr callback, void *callbackData) {
    Store &store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    auto it = store.panels.find(panel);
    if (it == store.panels.end())
        return UIE_BAD_PANEL;
    it->second.callback = callback;
    it->second.callbackData = callbackData;
    return UIE_OK;
}
