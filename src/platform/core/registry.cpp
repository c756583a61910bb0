// The program's panel resources and callbacks, found by name when a panel is loaded, as a
// resource file names its callbacks.
#include "core.h"

namespace {

// Orders by file name first, then panel number, so ("a", 5) sorts before ("b", 1); std::map needs
// this strict ordering.
struct ResourceKey {
    std::string file;
    int number;
    bool operator<(const ResourceKey &other) const {
        return file != other.file ? file < other.file : number < other.number;
    }
};

struct Registry {
    std::mutex mutex;
    std::map<ResourceKey, const PanelDesc *> resources;
    std::map<std::string, CtrlCallbackPtr> ctrlCallbacks;
    std::map<std::string, MenuCallbackPtr> menuCallbacks;
};

// The function-local static is built on first use, so registrations made during static
// initialisation elsewhere find it ready; one mutex covers all three maps.
Registry &registry() {
    static Registry r;
    return r;
}

// Tells an empty name (no callback wanted: nullptr with unknown false) from a name nobody
// registered (nullptr with unknown true); unknown must point somewhere, as it is written on every
// path.
template <typename Callback>
Callback resolve(const std::map<std::string, Callback> &callbacks, const std::string &name,
                 bool *unknown) {
    *unknown = false;
    if (name.empty())
        return nullptr;
    auto it = callbacks.find(name);
    if (it == callbacks.end()) {
        *unknown = true;
        return nullptr;
    }
    return it->second;
}

} // namespace

void RegisterPanelResource(const std::string &fileName, int panelNumber, const PanelDesc *desc) {
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A null description erases the entry, so a later FindPanelResource for the same file and
    // number returns nullptr.
    if (desc)
        r.resources[ResourceKey{fileName, panelNumber}] = desc;
    else
        r.resources.erase(ResourceKey{fileName, panelNumber});
}

void RegisterCtrlCallback(const std::string &name, CtrlCallbackPtr callback) {
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Registering a name again replaces its callback; registering nullptr keeps the name known, so
    // it resolves to nullptr with unknown false.
    r.ctrlCallbacks[name] = callback;
}

void RegisterMenuCallback(const std::string &name, MenuCallbackPtr callback) {
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.menuCallbacks[name] = callback;
}

// Removes only the first "__": "__QUIT" becomes "QUIT", "A__B__C" becomes "AB__C", and a label
// without the marker comes back unchanged.
std::string StripShortcutMarker(const std::string &stored) {
    std::string shown = stored;
    auto pos = shown.find("__");
    if (pos != std::string::npos)
        shown.erase(pos, 2);
    return shown;
}

namespace platform {

const PanelDesc *FindPanelResource(const std::string &fileName, int panelNumber) {
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.resources.find(ResourceKey{fileName, panelNumber});
    // Only the pointer is returned, after the lock is released; the description itself is not
    // copied.
    return it == r.resources.end() ? nullptr : it->second;
}

CtrlCallbackPtr ResolveCtrlCallback(const std::string &name, bool *unknown) {
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return resolve(r.ctrlCallbacks, name, unknown);
}

MenuCallbackPtr ResolveMenuCallback(const std::string &name, bool *unknown) {
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return resolve(r.menuCallbacks, name, unknown);
}

} // namespace platform
