// "sample5.uir": the serial-port settings panel.
#include "ui/sample5_uir.h"
#include "uir_build.h"

#include <string>

using namespace uir;

namespace {

// Describes the COM CONFIGURE panel as data: a form of five rings beside a column holding the
// Configure, Quit and CloseCOM buttons, with Quit as the escape control.
PanelDesc comPanel() {
    using namespace PanelCom;
    std::vector<RingItem> ports;
    // Twenty ports, each with a ring value equal to its number, so COM3 has value 3.
    for (int n = 1; n <= 20; ++n)
        ports.push_back({"COM" + std::to_string(n), n});
    PanelDesc panel;
    panel.name = "PANEL_COM";
    panel.title = "COM CONFIGURE";
    panel.width = 360;
    panel.height = 120;
    panel.escapeControl = PanelCom::QUIT;
    // Ring values are codes, not positions: NO parity is value 1 though listed third, and the baud
    // codes run 1 to 6 from 1200 to 115200.
    panel.controls = {
        ring(N(COMSELECT), "COM SELECT", ports, 3),
        ring(N(BTLSELECT), "Baud rate",
             {{"1200", 1}, {"2400", 2}, {"4800", 3}, {"9600", 4}, {"19200", 5}, {"115200", 6}}, 4,
             false),
        ring(N(JYSELECT), "CHECK MODE", {{"Odd parity", 2}, {"Even parity", 3}, {"NO parity", 1}},
             0, false),
        ring(N(LONGSELECT), "DATA BITS", {{"7", 1}, {"8", 2}, {"9", 3}}, 1, false),
        ring(N(STOPSELECT), "STOP BITS", {{"1", 1}, {"2", 2}}, 0, false),
        button(N(QUIT), "Quit", "Quit"),
        button(N(CLOSECOM), "__CloseCOM", "CloseCOM", false),
        button(N(CONFIGURE), "__Configure", "Configure"),
    };
    panel.layout = LayRow({
        LayColumn({LayForm({{COMSELECT, {}},
                            {BTLSELECT, {}},
                            {JYSELECT, {}},
                            {LONGSELECT, {}},
                            {STOPSELECT, {}}}),
                   LayStretch()},
                  1),
        LayColumn({LayCtrl(CONFIGURE), LayCtrl(QUIT), LayCtrl(CLOSECOM), LayStretch()}),
    });
    return panel;
}

} // namespace

void RegisterSample5Resources() {
    // Built once on the first call; being static, the description outlives the call, so the
    // pointer given to RegisterPanelResource stays valid.
    static const PanelDesc panel = comPanel();
    RegisterPanelResource("sample5.uir", PANEL_COM, &panel);
}
