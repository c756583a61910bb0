/*
 * Adds an "Add network port…" button to the COM panel that asks for a serial device server's
 * address and hands it to ChooseNetworkPort. ChooseNetworkPort parses the address, adds it to the
 * serial devices, refreshes COM SELECT, finds the new entry there to select it, and remembers it.
 * The dialog keeps asking until an address is accepted or the user cancels.
 */
#include "tools/desktop/network_port_dialog.h"

#include "platform/network_ports.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "serial/sample5.h"
#include "tools/desktop/com_panel_buttons.h"
#include "tools/link/port_memory.h"
#include "ui/panels.h"
#include "ui/sample5_uir.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

const char *const PROMPT = "The serial device server's address:\n"
                           "  tcp://HOST:PORT  the serial bytes as they are (raw)\n"
                           "  rfc2217://HOST:PORT  Telnet with COM-port control (the server's "
                           "line set to 19200, odd parity)\n"
                           "Only on a trusted network, or through an SSH tunnel.";

void askAndChoose(QWidget *parent) {
    QString text = "tcp://";
    // Each refusal shows its reason and asks again with the text as typed, so it can be corrected
    // rather than typed anew; only Cancel or an accepted address ends the loop.
    for (;;) {
        bool ok = false;
        text =
            QInputDialog::getText(parent, "Add network port", PROMPT, QLineEdit::Normal, text, &ok);
        if (!ok)
            return;
        std::string why = ChooseNetworkPort(text.trimmed().toStdString());
        if (why.empty())
            return;
        QMessageBox::warning(parent, "Add network port", QString::fromStdString(why));
    }
}

} // namespace

std::string ChooseNetworkPort(const std::string &device) {
    std::string why;
    // A parse that gives NetworkKind::None without a reason of its own gets a general message
    // naming the two accepted forms.
    if (ParseNetworkAddress(device, &why).kind == NetworkKind::None)
        return why.empty() ? "\"" + device +
                                 "\" is not a network port: write tcp://HOST:PORT or "
                                 "rfc2217://HOST:PORT"
                           : why;
    AddSerialDevice(device);
    RefreshComSelect();
    // The device is looked for in the refreshed list; only when found is it selected and
    // remembered, and not finding it is reported as the list being full at RS232_MAX_PORT.
    for (const SerialPortInfo &port : SerialPorts())
        if (port.device == device) {
            SetCtrlVal(child, PanelCom::COMSELECT, port.number);
            RememberNetworkPort(device);
            return {};
        }
    return "The port list is full (" + std::to_string(RS232_MAX_PORT) +
           " ports): close the program and start it with --port " + device;
}

void AddNetworkPortButton(QWidget *comPanel) {
    QPushButton *button = AddComPanelButton(
        comPanel, "ADD_NETWORK_PORT", "Add &network port…",
        "A controller reached through a serial device server (tcp:// or rfc2217://): listed "
        "in COM SELECT and selected; Configure opens it");
    // With no button made, nothing is connected.
    if (button)
        QObject::connect(button, &QPushButton::clicked, comPanel,
                         [comPanel] { askAndChoose(comPanel); });
}
