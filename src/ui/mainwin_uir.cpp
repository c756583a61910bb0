// "mainwin.uir": the main window (panel 1) and the parameter-set panel (panel 2).
#include "ui/mainwin_uir.h"
#include "ui/fault_list.h"
#include "uir_build.h"

using namespace uir;

namespace {

// Fills the Error list with one text per fault bit, asking FaultListRow for rows 1 up to
// FAULT_ROW_COUNT in order, so table row r shows bit (r - 1) % 16 of fault word (r - 1) / 16; row
// 17, for one, is bit 0 of the second word.
std::vector<std::string> errorListRows() {
    std::vector<std::string> rows;
    // Every row past the thirty named ones gets the shared reserved text, so each of the 48
    // one-column rows TABLE_1 is given below has a cell.
    for (int row = 1; row <= FAULT_ROW_COUNT; ++row)
        rows.push_back(FaultListRow(row).text);
    return rows;
}

// Input status: row texts in column 1, the state text goes into column 2.
std::vector<std::string> inputStatusCells() {
    // Eight labels for the eight rows of the Input status table; the two "resvd" entries keep
    // their places so every other label stays on its own row.
    const char *rows[] = {"resvd", "brake",   "BOOST",       "cruise",
                          "resvd", "reverse", "speed limit", "anti-- theft"};
    std::vector<std::string> cells;
    // Cells go out row by row, label then an empty string, so the list holds 16 cells, matching
    // the 8 rows by 2 columns that TABLE_2 is declared with below.
    for (const char *row : rows) {
        cells.push_back(row);
        cells.push_back("");
    }
    return cells;
}

// Describes panel 1 entirely as data. It lists the controls, each under its PanelMain constant,
// then a layout that places them by those constants, then the menu bar; nothing here creates a
// window.
PanelDesc mainWindow() {
    using namespace PanelMain;
    PanelDesc panel;
    panel.name = "PANEL_MAIN";
    panel.title = "QEN ";
    panel.width = 853;
    panel.height = 576;
    // List order is not screen order, because the layout below places each control: TABLE_1 is
    // listed after TABLE_2 and TABLE_3 yet sits in the left column, and the LEDs listed near the
    // end head that column. The System status ring pairs each text with its status value; the
    // values are neither contiguous nor in list order (3, 4, 5 and 7 follow 27).
    panel.controls = {
        statusRing(N(RING_QUERY_0), "System status",
                   {{"0:power up no finished-lack voltage", 0},
                    {"1:system error", 1},
                    {"20:electronic brake ", 20},
                    {"21:stop brake", 21},
                    {"22:slide recharge", 22},
                    {"23:system runing(flux weaken enable)", 23},
                    {"24:system runing(flux weaken disable)", 24},
                    {"25:motor reverse", 25},
                    {"26:brake protect", 26},
                    {"27:guard against theft", 27},
                    {"3:throttle protect", 3},
                    {"4:HALL angle test", 4},
                    {"5:current DEBUG", 5},
                    {"7:volt DEBUG", 7},
                    {"6:reserved 6", 6},
                    {"10:reserved 10", 10}}),
        readout(N(NUMERIC_QUERY_1), "Battery voltage"),
        readout(N(NUMERIC_QUERY_2), "Weaken current cmd", false),
        readout(N(NUMERIC_QUERY_3), "Weaken current fbk", false),
        readout(N(NUMERIC_QUERY_4), "力矩指令", false),
        readout(N(NUMERIC_QUERY_5), "ebrake Torque cmd"),
        readout(N(NUMERIC_QUERY_6), "Controller temperature"),
        readout(N(NUMERIC_QUERY_7), "Motor temperature"),
        readout(N(NUMERIC_QUERY_8), "EbsThrottle voltage", false),
        readout(N(NUMERIC_QUERY_9), "Motor speed"),
        readout(N(NUMERIC_QUERY_10), "Hall status(CBA)"),
        readout(N(NUMERIC_QUERY_11), "Throttle voltage"),
        table(N(TABLE_2), "Input status", 8, 2, inputStatusCells(), false),
        table(N(TABLE_3), "输出口状态", 4, 2, {}, false),
        table(N(TABLE_1), "Error list", 48, 1, errorListRows()),
        readout(N(NUMERIC_QUERY_17), "Mosfet status", false),
        statusRing(N(RING_QUERY_18), "HALL anlge test status",
                   {{"0:default", 0},
                    {"1:in progress", 1},
                    {"2:test OK", 2},
                    {"3:test fail3", 3},
                    {"4:test fail4", 4}}),
        readout(N(NUMERIC_QUERY_19), "HALLVALUE=1", false),
        readout(N(NUMERIC_QUERY_20), "HALLVALUE=2", false),
        readout(N(NUMERIC_QUERY_21), "HALLVALUE=3", false),
        readout(N(NUMERIC_QUERY_22), "HALLVALUE=4", false),
        readout(N(NUMERIC_QUERY_23), "HALLVALUE=5", false),
        readout(N(NUMERIC_QUERY_24), "HALLVALUE=6", false),
        statusRing(N(RING_QUERY_25), "Restore factory settings status",
                   {{"0:default", 0},
                    {"1:in process 1", 1},
                    {"2:in process 2", 2},
                    {"3:restore ok ,please power off", 3},
                    {"4:restore fail ,please power off ", 4}}),
        text(N(TEXTMSG), "V"),
        text(N(TEXTMSG_12), "℃"),
        text(N(TEXTMSG_15), "℃"),
        text(N(TEXTMSG_13), "V", false),
        text(N(TEXTMSG_4), "RPM"),
        text(N(TEXTMSG_11), "V"),
        text(N(TEXTMSG_6), "QEN"),
        text(N(TEXTMSG_7), "℃"),
        text(N(TEXTMSG_2), "A", false),
        text(N(TEXTMSG_3), "A", false),
        text(N(TEXTMSG_9), "A", false),
        text(N(TEXTMSG_10), "A", false),
        text(N(TEXTMSG_14), "V", false),
        led(N(LED_RECIEVE), "RX"),
        led(N(LED_TRANSMIT), "TX"),
        button(N(QUITBUTTON), "__QUIT", "QuitCallback"),
        // The keep-alive timers run from the first successful port opening on.
        timer(N(TIMER_CMPW), TIMER_CMPW_INTERVAL, false, "timer_cmPW"),
        timer(N(TIMER_CMPW_RT), TIMER_CMPW_RT_INTERVAL, false, "timer_cmPW_rt"),
        picture(N(PICTURE), "scooter"),
        splitter(N(SPLITTER)),
        splitter(N(SPLITTER_2)),
    };

    // Left column, top to bottom: the RX and TX LEDs, pushed left by a trailing stretch; then a
    // form in which each row is a readout followed by the texts that stand beside it; then the
    // Error list. The Error list is the only item of this column passed 1, as SPLITTER and
    // SPLITTER_2 are in the footer.
    LayoutItem left = LayColumn(
        {
            LayRow({LayCtrl(LED_RECIEVE), LayCtrl(LED_TRANSMIT), LayStretch()}),
            LayForm({
                {RING_QUERY_0, {}},
                {NUMERIC_QUERY_1, {TEXTMSG, TEXTMSG_7}},
                {NUMERIC_QUERY_9, {TEXTMSG_4}},
                {NUMERIC_QUERY_10, {}},
                {NUMERIC_QUERY_11, {TEXTMSG_11}},
                {NUMERIC_QUERY_6, {TEXTMSG_12}},
                {NUMERIC_QUERY_7, {TEXTMSG_15}},
                // Hidden readouts keep their values but take no room. The currents' "A"
                // texts are hidden too; they stand in the rows so the readings have a unit.
                {NUMERIC_QUERY_2, {TEXTMSG_2}},
                {NUMERIC_QUERY_3, {TEXTMSG_3}},
                {NUMERIC_QUERY_4, {TEXTMSG_9}},
                {NUMERIC_QUERY_8, {TEXTMSG_13}},
                {NUMERIC_QUERY_17, {}},
                {NUMERIC_QUERY_19, {}},
                {NUMERIC_QUERY_20, {}},
                {NUMERIC_QUERY_21, {}},
                {NUMERIC_QUERY_22, {}},
                {NUMERIC_QUERY_23, {}},
                {NUMERIC_QUERY_24, {}},
            }),
            LayCtrl(TABLE_1, 1),
        },
        1);
    // Right column: the picture, then a form with the ebrake torque readout and the two status
    // rings, then the input and output tables. A stretch follows that pushes the Quit row to the
    // bottom, and a second stretch inside that row puts the button at the right edge.
    LayoutItem right = LayColumn(
        {
            LayCtrl(PICTURE),
            LayForm({
                {NUMERIC_QUERY_5, {TEXTMSG_10}},
                {RING_QUERY_25, {}},
                {RING_QUERY_18, {}},
            }),
            LayCtrl(TABLE_2),
            LayCtrl(TABLE_3),
            LayStretch(),
            LayRow({LayStretch(), LayCtrl(QUITBUTTON)}),
        },
        1);
    // The panel is the two columns side by side, above a footer in which the QEN text sits between
    // the two splitters.
    panel.layout = LayColumn({
        LayRow({left, right}, 1),
        LayRow({LayCtrl(SPLITTER, 1), LayCtrl(TEXTMSG_6), LayCtrl(SPLITTER_2, 1)}),
    });

    // The menu bar carries its own numbering from mainwin_uir.h: MENUBAR is 1 and its items are 2
    // to 5.
    panel.hasMenuBar = true;
    panel.menuBar.id = MENUBAR;
    panel.menuBar.name = "MENUBAR";
    // Each item gives its constant, label and callback name; Help is the only one with an empty
    // callback name.
    panel.menuBar.items = {
        {N(MENU_COMCONFIGURE), "COMMUNICATION", "comConfigure", false},
        {N(MENU_SET), "SET", "parameterSet", false},
        {N(MENU_DEBUG), "DEBUG", "debug", false},
        {N(MENU1), "Help", "", false},
    };
    return panel;
}

// On "BASIC" the value control, its button and the callback carry the same number n and
// serve record n-1; the rows stand in their own order.
PageDesc basicPage() {
    using namespace TabPanel1;
    // Because rows stand in their own order, Rated phase current (n 12, record 11) shows between
    // Boost dc current (record 4) and Max phase current (record 5), and Dc current limited volt (n
    // 1, record 0) comes eighth. Each row also names its unit text's constant and the unit string.
    return paramPage("TABPANEL_1", "BASIC",
                     {
                         row(numeric(N(TAB1_NUMERIC_SET_2), "Lack volt"), N(TAB1_SEND_2),
                             "tab1_send_2", N(TEXTMSG_5), "V"),
                         row(numeric(N(TAB1_NUMERIC_SET_3), "Over volt"), N(TAB1_SEND_3),
                             "tab1_send_3", N(TEXTMSG_6), "V"),
                         row(numeric(N(TAB1_NUMERIC_SET_4), "dc limit current"), N(TAB1_SEND_4),
                             "tab1_send_4", N(TEXTMSG_7), "A"),
                         row(numeric(N(TAB1_NUMERIC_SET_5), "Boost dc current"), N(TAB1_SEND_5),
                             "tab1_send_5", N(TEXTMSG_8), "A"),
                         row(numeric(N(TAB1_NUMERIC_SET_12), "Rated phase current"),
                             N(TAB1_SEND_12), "tab1_send_12", N(TEXTMSG_16), "A"),
                         row(numeric(N(TAB1_NUMERIC_SET_6), "Max phase current"), N(TAB1_SEND_6),
                             "tab1_send_6", N(TEXTMSG_9), "A"),
                         row(numeric(N(TAB1_NUMERIC_SET_7), "Protected phase current"),
                             N(TAB1_SEND_7), "tab1_send_7", N(TEXTMSG_10), "A"),
                         row(numeric(N(TAB1_NUMERIC_SET_1), "Dc current limited volt"),
                             N(TAB1_SEND_1), "tab1_send_1", N(TEXTMSG_4), "V"),
                         row(numeric(N(TAB1_NUMERIC_SET_8), "overload ph current2", false),
                             N(TAB1_SEND_8), "tab1_send_8", N(TEXTMSG_11), "A"),
                         row(numeric(N(TAB1_NUMERIC_SET_9), "overload time2", false),
                             N(TAB1_SEND_9), "tab1_send_9", N(TEXTMSG_12), "s"),
                         row(numeric(N(TAB1_NUMERIC_SET_14), "overload ph current1", false),
                             N(TAB1_SEND_14), "tab1_send_14", N(TEXTMSG_15), "A"),
                         row(numeric(N(TAB1_NUMERIC_SET_15), "overload time1", false),
                             N(TAB1_SEND_15), "tab1_send_15", N(TEXTMSG_18), "s"),
                         row(numeric(N(TAB1_NUMERIC_SET_10), "block ph current", false),
                             N(TAB1_SEND_10), "tab1_send_10", N(TEXTMSG_13), "A"),
                         row(numeric(N(TAB1_NUMERIC_SET_11), "block time", false), N(TAB1_SEND_11),
                             "tab1_send_11", N(TEXTMSG_14), "ms"),
                         row(numeric(N(TAB1_NUMERIC_SET_13), "Limit dc current", false),
                             N(TAB1_SEND_13), "tab1_send_13", N(TEXTMSG_17), "A"),
                     });
}

PageDesc tempPage() {
    using namespace TabPanel2;
    // On TEMP the numbers do not all agree: TAB2_NUMERIC_SET_7 goes with TAB2_SEND_5 and
    // tab2_send_5, and the sensor switch goes with TAB2_SEND_7. A row's value control and button
    // are therefore paired here, not by suffix. The switch row has no unit text.
    return paramPage("TABPANEL_2", "TEMP",
                     {
                         row(numeric(N(TAB2_NUMERIC_SET_1), "Unwork temperature"), N(TAB2_SEND_1),
                             "tab2_send_1", N(TEXTMSG_11), "℃"),
                         row(numeric(N(TAB2_NUMERIC_SET_2), "Rework temperature"), N(TAB2_SEND_2),
                             "tab2_send_2", N(TEXTMSG_10), "℃"),
                         row(numeric(N(TAB2_NUMERIC_SET_3), "Limited current temperature"),
                             N(TAB2_SEND_3), "tab2_send_3", N(TEXTMSG_12), "℃"),
                         row(enableSwitch(N(TAB2_BINARYSWITCH_5), "Motor Temperatur Sensor "),
                             N(TAB2_SEND_7), "tab2_send_7"),
                         row(numeric(N(TAB2_NUMERIC_SET_4), "M_unwork temperature"), N(TAB2_SEND_4),
                             "tab2_send_4", N(TEXTMSG_7), "℃"),
                         row(numeric(N(TAB2_NUMERIC_SET_7), "M_Rework temperature"), N(TAB2_SEND_5),
                             "tab2_send_5", N(TEXTMSG_13), "℃"),
                         row(numeric(N(TAB2_NUMERIC_SET_6), "M_Limited current temperature"),
                             N(TAB2_SEND_6), "tab2_send_6", N(TEXTMSG_9), "℃"),
                     });
}

PageDesc funcPage() {
    using namespace TabPanel3;
    // Ring items pair a text with the value it stands for, and list order need not follow value:
    // on Boost/3 Spd, Boost is value 1 but listed first, and the button mode, value 0, comes
    // second. Hidden rows still carry a button constant and callback, unlike the BOOST row, which
    // is given 0 and two null pointers. Throttle protect alone uses binarySwitch with its own on
    // and off labels.
    return paramPage(
        "TABPANEL_3", "FUNC",
        {
            row(ring(N(TAB3_RING_2), "Ebrake Mode",
                     {{"No ebrake", 0}, {"Ebrake-switch", 1}, {"Ebrake-throttle", 2}}, 0),
                N(TAB3_SEND_4), "tab3_send_4"),
            row(numeric(N(TAB3_NUMERIC_SET_12), "Electric brake phase current"), N(TAB3_SEND_12),
                "tab3_send_12", N(TEXTMSG_10), "A"),
            row(ring(N(TAB3_RING_1), "Boost/3 Spd",
                     {{"Boost", 1},
                      {"3 Speed (button)", 0},
                      {"3 Speed (switch)", 2},
                      {"BoostStart", 3}},
                     1),
                N(TAB3_SEND_5), "tab3_send_5"),
            row(enableSwitch(N(TAB3_BINARYSWITCH_6), "Cruise"), N(TAB3_SEND_6), "tab3_send_6"),
            row(numeric(N(TAB3_NUMERIC_SET_9), "ReverseSpeed Limit"), N(TAB3_SEND_9), "tab3_send_9",
                N(TEXTMSG_8), "%"),
            row(enableSwitch(N(TAB3_BINARYSWITCH_10), "Flux weakening"), N(TAB3_SEND_10),
                "tab3_send_10"),
            row(numeric(N(TAB3_NUMERIC_SET_11), "Flux weaken current"), N(TAB3_SEND_11),
                "tab3_send_11", N(TEXTMSG_9), "A"),
            row(enableSwitch(N(TAB3_BINARYSWITCH_13), "Regenerative Charge"), N(TAB3_SEND_13),
                "tab3_send_13"),
            row(numeric(N(TAB3_NUMERIC_SET_14), "Slide regenerative charge current"),
                N(TAB3_SEND_14), "tab3_send_14", N(TEXTMSG_11), "A"),
            row(numeric(N(TAB3_NUMERIC_SET_15), "Slide regenerative charge speed"), N(TAB3_SEND_15),
                "tab3_send_15", N(TEXTMSG_12), "Rpm"),
            // Bound to no record: nothing writes or reads it.
            row(hidden(enableSwitch(N(TAB3_BINARYSWITCH_5), "BOOST")), 0, nullptr, nullptr),
            row(hidden(enableSwitch(N(TAB3_BINARYSWITCH_2), "Brake protect")), N(TAB3_SEND_2),
                "tab3_send_2"),
            row(hidden(enableSwitch(N(TAB3_BINARYSWITCH_3), "General brake")), N(TAB3_SEND_3),
                "tab3_send_3"),
            row(hidden(
                    binarySwitch(N(TAB3_BINARYSWITCH_1), "Throttle protect", "enable", "diable")),
                N(TAB3_SEND_1), "tab3_send_1"),
            row(hidden(enableSwitch(N(TAB3_BINARYSWITCH_7), "side support")), N(TAB3_SEND_7),
                "tab3_send_7"),
            row(hidden(enableSwitch(N(TAB3_BINARYSWITCH_8), "控制器限流开放")), N(TAB3_SEND_8),
                "tab3_send_8"),
            row(hidden(numeric(N(TAB3_NUMERIC_SET_16), "Guard ph current coeff 0~1.0")),
                N(TAB3_SEND_16), "tab3_send_16"),
        });
}

PageDesc throttlePage() {
    using namespace TabPanel4;
    // All six THROTTLE rows are visible numerics with a unit; the mid-volt and mid-current rows
    // come after the two time rows, so the voltage rows are not grouped on screen.
    return paramPage("TABPANEL_4", "THROTTLE",
                     {
                         row(numeric(N(TAB4_NUMERIC_SET_1), "Throttle min volt"), N(TAB4_SEND_1),
                             "tab4_send_1", N(TEXTMSG_5), "V"),
                         row(numeric(N(TAB4_NUMERIC_SET_2), "Throttle max volt"), N(TAB4_SEND_2),
                             "tab4_send_2", N(TEXTMSG_6), "V"),
                         row(numeric(N(TAB4_NUMERIC_SET_3), "Accelerate time"), N(TAB4_SEND_3),
                             "tab4_send_3", N(TEXTMSG_8), "ms"),
                         row(numeric(N(TAB4_NUMERIC_SET_4), "Decelerate time"), N(TAB4_SEND_4),
                             "tab4_send_4", N(TEXTMSG_7), "ms"),
                         row(numeric(N(TAB4_NUMERIC_SET_5), "Throttle mid volt"), N(TAB4_SEND_5),
                             "tab4_send_5", N(TEXTMSG_9), "V"),
                         row(numeric(N(TAB4_NUMERIC_SET_6), "Throttle mid current"), N(TAB4_SEND_6),
                             "tab4_send_6", N(TEXTMSG_10), "A"),
                     });
}

PageDesc motorPage() {
    using namespace TabPanel5;
    // Built before the row list so its range can be set on it: 0 to 359 allows each whole degree
    // of one turn, 360 values in all. The other numerics on this page keep whatever range numeric
    // gives them.
    CtrlDesc hallAngle = numeric(N(TAB5_NUMERIC_SET_2), "hall fixed angle", false);
    hallAngle.minValue = 0;
    hallAngle.maxValue = 359;
    // Speed limit mode lists its values 2, 1, 0, descending. Motor direction, Motor Pn and the
    // hidden motor L, motor R and hall squence rows carry no unit text.
    return paramPage(
        "TABPANEL_5", "MOTOR",
        {
            row(numeric(N(TAB5_NUMERIC_SET_3), "Motor direction"), N(TAB5_SEND_3), "tab5_send_3"),
            row(numeric(N(TAB5_NUMERIC_SET_4), "Motor Pn"), N(TAB5_SEND_4), "tab5_send_4"),
            row(numeric(N(TAB5_NUMERIC_SET_7), "Motor Lmd", false), N(TAB5_SEND_7), "tab5_send_7"),
            row(ring(N(TAB5_RING_8), "Speed limit mode select",
                     {{"extern resistance", 2}, {"intern set", 1}, {"no limit", 0}}, 0),
                N(TAB5_SEND_8), "tab5_send_8"),
            row(numeric(N(TAB5_NUMERIC_SET_9), "Motor limit speed set"), N(TAB5_SEND_9),
                "tab5_send_9", N(TEXTMSG_8), "%"),
            row(numeric(N(TAB5_NUMERIC_SET_10), "Low speed set"), N(TAB5_SEND_10), "tab5_send_10",
                N(TEXTMSG_9), "%"),
            row(numeric(N(TAB5_NUMERIC_SET_11), "Middle speed set"), N(TAB5_SEND_11),
                "tab5_send_11", N(TEXTMSG_10), "%"),
            row(numeric(N(TAB5_NUMERIC_SET_5), "motor L", false), N(TAB5_SEND_5), "tab5_send_5"),
            row(numeric(N(TAB5_NUMERIC_SET_6), "motor R", false), N(TAB5_SEND_6), "tab5_send_6"),
            row(numeric(N(TAB5_NUMERIC_SET_1), "hall squence", false), N(TAB5_SEND_1),
                "tab5_send_1"),
            row(hallAngle, N(TAB5_SEND_2), "tab5_send_2"),
        });
}

PageDesc debugPage() {
    using namespace TabPanel6;
    // Control mode lists value 1 before 0. The two hidden Yes/No switches are bound to no record
    // (0 and null pointers), like BOOST on FUNC. The command rows above them are plain texts whose
    // buttons do the writing. Hall angle passes one more false after its unit.
    return paramPage(
        "TABPANEL_6", "DEBUG",
        {
            row(numeric(N(TAB6_NUMERIC_SET_1), "Current loop kp"), N(TAB6_SEND_1), "tab6_send_1"),
            row(numeric(N(TAB6_NUMERIC_SET_5), "Test given current "), N(TAB6_SEND_5),
                "tab6_send_5", N(TEXTMSG_7), "A"),
            row(ring(N(TAB6_RING_4), "Control mode ", {{"HALL angle test", 1}, {"normal run", 0}},
                     1),
                N(TAB6_SEND_4), "tab6_send_4"),
            row(enableSwitch(N(TAB6_BINARYSWITCH_3), "Hall angle test"), N(TAB6_SEND_3),
                "tab6_send_3"),
            row(numeric(N(TAB6_NUMERIC_SET_6), "Hall angle"), N(TAB6_SEND_6), "tab6_send_6",
                N(TEXTMSG_8), "degree", false),
            // Command rows: their buttons write a fixed command into the record.
            row(text(N(TEXTMSG_9), "Restore factory settings"), N(TAB6_SEND_7), "tab6_send_7"),
            row(text(N(TEXTMSG_10), "Parameter store"), N(TAB6_SEND_8), "tab6_send_8"),
            row(hidden(
                    binarySwitch(N(TAB6_BINARYSWITCH_7), "Restore factory settings", "Yes", "No")),
                0, nullptr, nullptr),
            row(hidden(binarySwitch(N(TAB6_BINARYSWITCH_8), "Parameter store", "Yes", "No")), 0,
                nullptr, nullptr),
            row(numeric(N(TAB6_NUMERIC_SET_2), "Current loop ki", false), N(TAB6_SEND_2),
                "tab6_send_2"),
        });
}

// Panel 2 holds nothing but the tab control, whose pages are built here in order: BASIC, TEMP,
// FUNC, THROTTLE, MOTOR, DEBUG.
PanelDesc parameterSetPanel() {
    PanelDesc panel;
    panel.name = "PANEL_SET";
    panel.title = "PARAMETER SET";
    panel.width = 382;
    panel.height = 508;
    // The tab names cb_refreshTab1 as its callback, and the order of this list is the pages'
    // order.
    panel.controls = {
        tab(PanelSet::N(TAB), "cb_refreshTab1",
            {basicPage(), tempPage(), funcPage(), throttlePage(), motorPage(), debugPage()}),
    };
    panel.layout = LayColumn({LayCtrl(PanelSet::TAB, 1)});
    return panel;
}

} // namespace

const PanelDesc &MainWindowDescription() {
    // A function-local static, built on the first call and kept for the program's life, so
    // RegisterPanelResource can hold its address. C++ runs this initialization once even if two
    // threads make the first call at the same time.
    static const PanelDesc panel = mainWindow();
    return panel;
}

// Built the same way; its first call runs all six page builders once.
const PanelDesc &ParameterSetDescription() {
    static const PanelDesc panel = parameterSetPanel();
    return panel;
}

// Both panels go under "mainwin.uir", told apart by panel numbers 1 and 2; each call passes the
// address of the kept description.
void RegisterMainwinResources() {
    RegisterPanelResource("mainwin.uir", PANEL_MAIN, &MainWindowDescription());
    RegisterPanelResource("mainwin.uir", PANEL_SET, &ParameterSetDescription());
}
