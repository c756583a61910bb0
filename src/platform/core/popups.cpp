// Message popups. A popup raised on a worker thread is shown on the UI thread and blocks
// its caller until dismissed; UI-thread waits keep showing them, so neither side can
// wait for the other for ever.
#include "core.h"

#include <condition_variable>
#include <cstdio>
#include <deque>

using namespace platform;

namespace {

struct Popup {
    std::string title;
    std::string message;
    bool done = false;
    std::function<void()> dismissed; // a popup nobody waits on: told here, then deleted
};

std::mutex popupMutex;
std::condition_variable popupDone;
std::deque<Popup *> popupQueue;
int outstanding = 0; // raised and not yet done, under popupMutex
PopupHandler popupHandler;

} // namespace

namespace {

void printPopup(const std::string &title, const std::string &message) {
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), message.c_str());
}

} // namespace

void platform::ServePopups() {
    for (;;) {
        Popup *popup = nullptr;
        {
            std::lock_guard<std::mutex> lock(popupMutex);
            if (popupQueue.empty())
                return;
            popup = popupQueue.front();
            popupQueue.pop_front();
        }
        // Once the program is ending, a popup would hold the shutdown until somebody
        // clicks it: it is told on standard error instead.
        if (TheRunTime().ending)
            printPopup(popup->title, popup->message);
        else if (popupHandler)
            popupHandler(popup->title, popup->message);
        else if (ViewBackend *view = TheRunTime().backend)
            view->showPopup(popup->title, popup->message);
        std::function<void()> dismissed = std::move(popup->dismissed);
        {
            std::lock_guard<std::mutex> lock(popupMutex);
            --outstanding;
            if (dismissed)
                delete popup;
            else
                popup->done = true;
        }
        popupDone.notify_all();
        if (dismissed)
            dismissed();
    }
}

void platform::ResetPopupHandler() {
    popupHandler = nullptr;
}

void SetPopupHandler(PopupHandler handler) {
    popupHandler = std::move(handler);
}

int MessagePopup(const char *title, const char *message) {
    TellCallWatcher("MessagePopup", 0, 0);
    std::string t = title ? title : "";
    std::string m = message ? message : "";
    RunTime &rt = TheRunTime();
    if (!rt.initialised) {
        printPopup(t, m);
        return UIE_NOT_INITIALISED;
    }
    if (rt.ending) {
        printPopup(t, m); // its caller goes on: the program is ending
        return UIE_OK;
    }
    Popup popup{t, m, false};
    {
        std::lock_guard<std::mutex> lock(popupMutex);
        popupQueue.push_back(&popup);
        ++outstanding;
    }
    if (OnUserInterfaceThread()) {
        ServePopups();
        return UIE_OK;
    }
    rt.backend->post(ServePopups);
    std::unique_lock<std::mutex> lock(popupMutex);
    popupDone.wait(lock, [&] { return popup.done; });
    return UIE_OK;
}

void ShowPopupLater(const char *title, const char *message, std::function<void()> dismissed) {
    TellCallWatcher("ShowPopupLater", 0, 0);
    std::string t = title ? title : "";
    std::string m = message ? message : "";
    RunTime &rt = TheRunTime();
    if (!rt.initialised || rt.ending) {
        printPopup(t, m);
        if (dismissed)
            dismissed();
        return;
    }
    if (!dismissed)
        dismissed = [] {}; // (an empty one marks a popup somebody waits on)
    auto *popup = new Popup{t, m, false, std::move(dismissed)};
    {
        std::lock_guard<std::mutex> lock(popupMutex);
        popupQueue.push_back(popup);
        ++outstanding;
    }
    if (OnUserInterfaceThread())
        ServePopups();
    else
        rt.backend->post(ServePopups);
}

bool UserInterfaceEnding() {
    return TheRunTime().ending;
}

bool PopupsOutstanding() {
    std::lock_guard<std::mutex> lock(popupMutex);
    return outstanding > 0;
}

void WaitOnUserInterface(const std::function<bool()> &done) {
    while (!done()) {
        ServePopups();
        std::unique_lock<std::mutex> lock(popupMutex);
        popupDone.wait_for(lock, std::chrono::milliseconds(5));
    }
}
