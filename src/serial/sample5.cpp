#include "serial/sample5.h"

#include "journal/link_journal.h"
#include "modbus/modbus.h"
#include "platform/rs232lib.h"
#include "platform/uir.h"
#include "platform/userint.h"
#include "serial/rs232.h"
#include "ui/panels.h"

#include <string>

int comConfigure_flag = 0;
int comvalue = 0, btlvalue = 0, jhvalue = 0, longvalue = 0, stopvalue = 0;
int comselect = 0, btlselect = 0, jhselect = 0, longselect = 0, stopselect = 0;

namespace {

int mapBaud(int value) {
    const int rates[] = {1200, 2400, 4800, 9600, 19200, 115200};
    return value >= 1 && value <= 6 ? rates[value - 1] : 0;
}
int mapParity(int value) {
    return value >= 1 && value <= 3 ? value - 1 : -1;
}
int mapDataBits(int value) {
    return value >= 1 && value <= 3 ? value + 6 : 0;
}
int mapStopBits(int value) {
    return value == 1 || value == 2 ? value : 0;
}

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

    pauseCommunication();
    if (comConfigure_success_flag == 1) {
        if (CloseCom(active_comselect) != 0)
            MessagePopup("Error", "close failed!");
        else
            JournalPortClosed(SerialDeviceForPort(active_comselect));
    }
    int status =
        OpenComConfig(comselect, "", btlselect, jhselect, longselect, stopselect, 1024, 1024);
    if (status != 0) {
        // "config failed!", then what went wrong and what to do about it.
        std::string text = "config failed!\n\n" + RS232OpenFailureText(comselect, status);
        MessagePopup("Error", text.c_str());
        comConfigure_success_flag = 0;
    } else {
        active_comselect = comselect;
        comConfigure_success_flag = 1;
        JournalPortOpened(SerialDeviceForPort(comselect));
        FlushInQ(active_comselect);
        SetComTime(active_comselect, 5.0);
        if (ReturnRS232Err() < 0)
            ErrorCheck("Error Setting Com Time", ReturnRS232Err());
        // No reply to a request made before this opening can come any more. The fresh
        // line is taken at once for the password write below, before the communication
        // thread runs again: a controller power-cycled meanwhile is locked, and must not
        // wait for the next keep-alive to hear the password.
        ResetLineState();
        TakeComIdle();
    }
    resumeCommunication();

    if (comConfigure_success_flag == 1) {
        HidePanel(child);
        comConfigure_flag = 0;
        SendCommunicationPassword(); // on the line taken above
        setTimers(1);
    }
    return 0;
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
    if (comConfigure_success_flag == 1) {
        if (CloseCom(active_comselect) != 0) {
            MessagePopup("Error", "close failed!");
        } else {
            JournalPortClosed(SerialDeviceForPort(active_comselect));
            comConfigure_success_flag = 0;
            SetCtrlVal(panelMain, PanelMain::LED_TRANSMIT, 0);
            SetCtrlVal(panelMain, PanelMain::LED_RECIEVE, 0);
        }
    }
    resumeCommunication();
    return 0;
}

void RefreshComSelect() {
    using namespace PanelCom;
    int current = 0;
    GetCtrlVal(child, COMSELECT, &current);
    std::string chosen = SerialDeviceForPort(current);
    std::vector<SerialPortInfo> ports = RefreshSerialPorts();
    ClearListCtrl(child, COMSELECT);
    if (ports.empty())
        InsertListItem(child, COMSELECT, -1, "COM1 (no serial device found)", 1);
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

void RegisterSample5Callbacks() {
    RegisterCtrlCallback("Configure", Configure);
    RegisterCtrlCallback("Quit", Quit);
    RegisterCtrlCallback("CloseCOM", CloseCOM);
}
