// Serial-port settings: the settings panel's callbacks and the link state.
#pragma once

#include "serial/line_settings.h"
#include "serial/link_request.h"

extern int comConfigure_flag; // 1 = the settings panel is shown

// Ring values last read and the port settings derived from them.
extern int comvalue, btlvalue, jhvalue, longvalue, stopvalue;
extern int comselect, btlselect, jhselect, longselect, stopselect;

int Configure(int panel, int control, int event, void *callbackData, int eventData1,
              int eventData2);
int Quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CloseCOM(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// How the settings panel pauses the communication thread over a port change: the engine
// installs these when it starts the thread; without them nothing is paused.
struct CommunicationPause {
    void (*pause)() = nullptr;
    void (*resume)() = nullptr;
};
void SetCommunicationPause(CommunicationPause hooks);

// Opens a port as "Configure" does, without the panel and its popups (reconnecting, the
// command-line jobs): the communication thread paused over the change, the port in use
// closed first, the password first on the new line, the keep-alive timers started.
PortOpening OpenPort(const LineSettings &settings);

// Fills "COM SELECT" with the serial devices present now, keeping the chosen device
// selected if it is still there.
void RefreshComSelect();

void RegisterSample5Callbacks();
