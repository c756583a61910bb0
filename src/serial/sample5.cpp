/*
 * Serves the serial settings panel and the panel-free port opening. Configure reads the panel's
 * ring controls into the globals, maps them to baud rate, parity, data bits and stop bits, and
 * reopens the link with them; OpenPort does the same from given settings without popups. Every
 * port change runs between the installed pause and resume hooks, so the communication thread stays
 * paused while the port changes. After a good opening the link is woken and both timers are
 * started; CloseCOM closes the port and darkens the lamps.
 */
#include "serial/sample5.h"

#include "platform/rs232lib.h"
#include "platform/uir.h"
#include "platform/userint.h"
#include "serial/lamps.h"
#include "serial/link.h"
#include "serial/rs232.h"
#include "ui/panels.h"

#include <string>

int comConfigure_flag = 0;
int comvalue = 0, btlvalue = 0, jhvalue = 0, longvalue = 0, stopvalue = 0;
int comselect = 0, btlselect = 0, jhselect = 0, longselect = 0, stopselect = 0;

namespace {

// Ring values 1 to 6 pick a rate in order (for example 4 gives 9600); any other value gives 0.
int mapBaud(int value) {
    const int rates[] = {1200, 2400, 4800, 9600, 19200, 115200};
    return value >= 1 && value <= 6 ? rates[value - 1] : 0;
}
// Ring values 1 to 3 become 0 to 2; any other value gives -1.
int mapParity(int value) {
    return value >= 1 && value <= 3 ? value - 1 : -1;
}
// Ring value 1 gives 7 data bits and 2 gives 8; values outside 1 to 3 give 0.
int mapDataBits(int value) {
    return value >= 1 && value <= 3 ? value + 6 : 0;
}
int mapStopBits(int value) {
    return value == 1 || value == 2 ? value : 0;
}

// Both hooks stay null until SetCommunicationPause installs them; until then pausing and resuming
// do nothing.
CommunicationPause communicationPause;

void pauseCommunication() {
    if (communicationPause.pause)
        communicationPause.pause();
}
void resumeCommunication() {
    if (communicationPause.resume)
        communicationPause.resume();
}

void setTimers(int enabled) {
    using namespace PanelMain;
    // The intervals are set again before enabling, so both timers run with their defined periods.
    SetCtrlAttribute(panelMain, TIMER_CMPW, ATTR_INTERVAL, TIMER_CMPW_INTERVAL);
    SetCtrlAttribute(panelMain, TIMER_CMPW_RT, ATTR_INTERVAL, TIMER_CMPW_RT_INTERVAL);
    SetCtrlAttribute(panelMain, TIMER_CMPW, ATTR_ENABLED, enabled);
    SetCtrlAttribute(panelMain, TIMER_CMPW_RT, ATTR_ENABLED, enabled);
}

} // namespace

void SetCommunicationPause(CommunicationPause hooks) {
    communicationPause = hooks;
}

int Configure(int, int, int event, void *, int, int) {
    using namespace PanelCom;
    if (event != EVENT_COMMIT)
        return 0;
    GetCtrlVal(child, COMSELECT, &comvalue);
    comselect = comvalue;
    GetCtrlVal(child, BTLSELECT, &btlvalue);
    btlselect = mapBaud(btlvalue);
    GetCtrlVal(child, JYSELECT, &jhvalue);
    jhselect = mapParity(jhvalue);
    GetCtrlVal(child, LONGSELECT, &longvalue);
    longselect = mapDataBits(longvalue);
    GetCtrlVal(child, STOPSELECT, &stopvalue);
    stopselect = mapStopBits(stopvalue);
    // The link is handed the settings as one value, while its thread is paused.
    LineSettings settings{comselect, btlselect, jhselect, longselect, stopselect};

    Link &link = TheLink();
    pauseCommunication();
    // The port is closed first only when the link reports it open; a failed close is shown, but
    // the opening still goes ahead.
    if (link.comConfigure_success_flag() == 1 && link.close() != 0)
        MessagePopup("Error", "close failed!");
    PortOpening opening = link.open(settings);
    if (!opening.ok()) {
        // "config failed!", then what went wrong and what to do about it.
        std::string text = "config failed!\n\n" + opening.text;
        MessagePopup("Error", text.c_str());
    } else if (ReturnRS232Err() < 0) {
        ErrorCheck("Error Setting Com Time", ReturnRS232Err());
    }
    resumeCommunication();

    // This is checked after resuming: on failure the panel stays shown for another try.
    if (link.comConfigure_success_flag() == 1) {
        HidePanel(child);
        comConfigure_flag = 0;
        link.wake(); // the password goes out at once, on the line taken for it
        setTimers(1);
    }
    return 0;
}

PortOpening OpenPort(const LineSettings &settings) {
    Link &link = TheLink();
    pauseCommunication();
    // Unlike Configure, a failed close is not reported here.
    if (link.comConfigure_success_flag() == 1)
        link.close();
    PortOpening opening = link.open(settings);
    resumeCommunication();
    if (opening.ok()) {
        link.wake();
        setTimers(1);
    }
    return opening;
}

int Quit(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    HidePanel(child);
    comConfigure_flag = 0;
    return 0;
}

int CloseCOM(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    pauseCommunication();
    Link &link = TheLink();
    if (link.comConfigure_success_flag() == 1) {
        // The lamps are darkened only when the close returns 0.
        if (link.close() != 0) {
            MessagePopup("Error", "close failed!");
        } else {
            DarkenLamps();
        }
    }
    resumeCommunication();
    return 0;
}

void RefreshComSelect() {
    using namespace PanelCom;
    int current = 0;
    // The chosen device is read from the current selection before the list is cleared and rebuilt.
    GetCtrlVal(child, COMSELECT, &current);
    std::string chosen = SerialDeviceForPort(current);
    std::vector<SerialPortInfo> ports = RefreshSerialPorts();
    ClearListCtrl(child, COMSELECT);
    if (ports.empty())
        InsertListItem(child, COMSELECT, -1, "COM1 (no serial device found)", 1);
    // Each item's value is its port number; if the chosen device is gone or no port is found, item
    // 1 is selected.
    int select = 1;
    for (const auto &port : ports) {
        std::string text = "COM" + std::to_string(port.number) + "  " + port.device;
        if (!port.description.empty())
            text += "  (" + port.description + ")";
        InsertListItem(child, COMSELECT, -1, text.c_str(), port.number);
        if (!chosen.empty() && port.device == chosen)
            select = port.number;
    }
    SetCtrlVal(child, COMSELECT, select);
}

// The callbacks are registered by the names the panel file uses.
void RegisterSample5Callbacks() {
    RegisterCtrlCallback("Configure", Configure);
    RegisterCtrlCallback("Quit", Quit);
    RegisterCtrlCallback("CloseCOM", CloseCOM);
}
