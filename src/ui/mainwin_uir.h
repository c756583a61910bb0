// Panels and controls of "mainwin.uir": the main window and the parameter-set panel.
#pragma once

// RegisterMainwinResources files each panel's description under "mainwin.uir" and one of these two
// numbers.
constexpr int PANEL_MAIN = 1; // panel numbers within "mainwin.uir"
constexpr int PANEL_SET = 2;

namespace PanelMain {
// Values count up from 2 in declaration order, so the suffixes are only names: TABLE_2 is 14,
// TABLE_3 is 15 and TABLE_1 is 16. Adding or moving a name renumbers every control after it.
enum : int {
    RING_QUERY_0 = 2,
    NUMERIC_QUERY_1,
    NUMERIC_QUERY_2,
    NUMERIC_QUERY_3,
    NUMERIC_QUERY_4,
    NUMERIC_QUERY_5,
    NUMERIC_QUERY_6,
    NUMERIC_QUERY_7,
    NUMERIC_QUERY_8,
    NUMERIC_QUERY_9,
    NUMERIC_QUERY_10,
    NUMERIC_QUERY_11,
    TABLE_2,
    TABLE_3,
    TABLE_1,
    NUMERIC_QUERY_17,
    RING_QUERY_18,
    NUMERIC_QUERY_19,
    NUMERIC_QUERY_20,
    NUMERIC_QUERY_21,
    NUMERIC_QUERY_22,
    NUMERIC_QUERY_23,
    NUMERIC_QUERY_24,
    RING_QUERY_25,
    TEXTMSG,
    TEXTMSG_2,
    TEXTMSG_3,
    TEXTMSG_4,
    TEXTMSG_6,
    TEXTMSG_7,
    TEXTMSG_9,
    TEXTMSG_10,
    TEXTMSG_11,
    TEXTMSG_12,
    TEXTMSG_13,
    TEXTMSG_14,
    TEXTMSG_15,
    LED_RECIEVE,
    LED_TRANSMIT,
    QUITBUTTON,
    TIMER_CMPW,
    TIMER_CMPW_RT,
    PICTURE,
    SPLITTER,
    SPLITTER_2,
};
} // namespace PanelMain

// Menu bar of the main window.
constexpr int MENUBAR = 1;
// Counted from 2 after MENUBAR: MENU_COMCONFIGURE is 2, MENU_SET 3, MENU_DEBUG 4 and MENU1 5.
enum : int {
    MENU_COMCONFIGURE = 2,
    MENU_SET,
    MENU_DEBUG,
    MENU1,
};

// The password keep-alive timers' intervals, in seconds.
constexpr double TIMER_CMPW_INTERVAL = 10.0;
// 0.05 s is 20 ticks a second, or 200 ticks for each tick of TIMER_CMPW.
constexpr double TIMER_CMPW_RT_INTERVAL = 0.05;

namespace PanelSet {
// TAB is the panel's one control, the tab control that holds the six pages.
enum : int { TAB = 2 };
} // namespace PanelSet

// The six pages of PANEL_SET's tab control, in page order.
constexpr int TABPANEL_PAGE_COUNT = 6;

// Controls of the pages. Each page is a panel of its own, so numbers repeat across pages.
namespace TabPanel1 { // "BASIC"
// Value controls are 2 to 16 and buttons 17 to 31, so TAB1_NUMERIC_SET_n is n + 1 and TAB1_SEND_n
// is n + 16 (TAB1_SEND_12 is 28). The unit texts take 32 to 46.
enum : int {
    TAB1_NUMERIC_SET_1 = 2,
    TAB1_NUMERIC_SET_2,
    TAB1_NUMERIC_SET_3,
    TAB1_NUMERIC_SET_4,
    TAB1_NUMERIC_SET_5,
    TAB1_NUMERIC_SET_6,
    TAB1_NUMERIC_SET_7,
    TAB1_NUMERIC_SET_8,
    TAB1_NUMERIC_SET_9,
    TAB1_NUMERIC_SET_10,
    TAB1_NUMERIC_SET_11,
    TAB1_NUMERIC_SET_12,
    TAB1_NUMERIC_SET_13,
    TAB1_NUMERIC_SET_14,
    TAB1_NUMERIC_SET_15,
    TAB1_SEND_1,
    TAB1_SEND_2,
    TAB1_SEND_3,
    TAB1_SEND_4,
    TAB1_SEND_5,
    TAB1_SEND_6,
    TAB1_SEND_7,
    TAB1_SEND_8,
    TAB1_SEND_9,
    TAB1_SEND_10,
    TAB1_SEND_11,
    TAB1_SEND_12,
    TAB1_SEND_13,
    TAB1_SEND_14,
    TAB1_SEND_15,
    TEXTMSG_4,
    TEXTMSG_5,
    TEXTMSG_6,
    TEXTMSG_7,
    TEXTMSG_8,
    TEXTMSG_9,
    TEXTMSG_10,
    TEXTMSG_11,
    TEXTMSG_12,
    TEXTMSG_13,
    TEXTMSG_14,
    TEXTMSG_15,
    TEXTMSG_16,
    TEXTMSG_17,
    TEXTMSG_18,
};
} // namespace TabPanel1

namespace TabPanel2 { // "TEMP"
// There is no TAB2_NUMERIC_SET_5: SET_6 is 6, SET_7 is 7, the switch is 8 and the buttons are 9 to
// 15.
enum : int {
    TAB2_NUMERIC_SET_1 = 2,
    TAB2_NUMERIC_SET_2,
    TAB2_NUMERIC_SET_3,
    TAB2_NUMERIC_SET_4,
    TAB2_NUMERIC_SET_6,
    TAB2_NUMERIC_SET_7,
    TAB2_BINARYSWITCH_5,
    TAB2_SEND_1,
    TAB2_SEND_2,
    TAB2_SEND_3,
    TAB2_SEND_4,
    TAB2_SEND_5,
    TAB2_SEND_6,
    TAB2_SEND_7,
    TEXTMSG_7,
    TEXTMSG_9,
    TEXTMSG_10,
    TEXTMSG_11,
    TEXTMSG_12,
    TEXTMSG_13,
};
} // namespace TabPanel2

namespace TabPanel3 { // "FUNC"
// Switches, rings and numerics share one count from 2 to 18, with the rings at 5 and 6; the
// buttons follow, TAB3_SEND_n being n + 18.
enum : int {
    TAB3_BINARYSWITCH_1 = 2,
    TAB3_BINARYSWITCH_2,
    TAB3_BINARYSWITCH_3,
    TAB3_RING_2,
    TAB3_RING_1,
    TAB3_BINARYSWITCH_5,
    TAB3_BINARYSWITCH_6,
    TAB3_BINARYSWITCH_7,
    TAB3_BINARYSWITCH_8,
    TAB3_NUMERIC_SET_9,
    TAB3_BINARYSWITCH_10,
    TAB3_NUMERIC_SET_11,
    TAB3_NUMERIC_SET_12,
    TAB3_BINARYSWITCH_13,
    TAB3_NUMERIC_SET_14,
    TAB3_NUMERIC_SET_15,
    TAB3_NUMERIC_SET_16,
    TAB3_SEND_1,
    TAB3_SEND_2,
    TAB3_SEND_3,
    TAB3_SEND_4,
    TAB3_SEND_5,
    TAB3_SEND_6,
    TAB3_SEND_7,
    TAB3_SEND_8,
    TAB3_SEND_9,
    TAB3_SEND_10,
    TAB3_SEND_11,
    TAB3_SEND_12,
    TAB3_SEND_13,
    TAB3_SEND_14,
    TAB3_SEND_15,
    TAB3_SEND_16,
    TEXTMSG_8,
    TEXTMSG_9,
    TEXTMSG_10,
    TEXTMSG_11,
    TEXTMSG_12,
};
} // namespace TabPanel3

namespace TabPanel4 { // "THROTTLE"
// TAB4_NUMERIC_SET_n is n + 1 and TAB4_SEND_n is n + 7.
enum : int {
    TAB4_NUMERIC_SET_1 = 2,
    TAB4_NUMERIC_SET_2,
    TAB4_NUMERIC_SET_3,
    TAB4_NUMERIC_SET_4,
    TAB4_NUMERIC_SET_5,
    TAB4_NUMERIC_SET_6,
    TAB4_SEND_1,
    TAB4_SEND_2,
    TAB4_SEND_3,
    TAB4_SEND_4,
    TAB4_SEND_5,
    TAB4_SEND_6,
    TEXTMSG_5,
    TEXTMSG_6,
    TEXTMSG_7,
    TEXTMSG_8,
    TEXTMSG_9,
    TEXTMSG_10,
};
} // namespace TabPanel4

namespace TabPanel5 { // "MOTOR"
// The ring sits at 9 among the numerics; TAB5_SEND_n is n + 12, so TAB5_SEND_1 is 13.
enum : int {
    TAB5_NUMERIC_SET_1 = 2,
    TAB5_NUMERIC_SET_2,
    TAB5_NUMERIC_SET_3,
    TAB5_NUMERIC_SET_4,
    TAB5_NUMERIC_SET_5,
    TAB5_NUMERIC_SET_6,
    TAB5_NUMERIC_SET_7,
    TAB5_RING_8,
    TAB5_NUMERIC_SET_9,
    TAB5_NUMERIC_SET_10,
    TAB5_NUMERIC_SET_11,
    TAB5_SEND_1,
    TAB5_SEND_2,
    TAB5_SEND_3,
    TAB5_SEND_4,
    TAB5_SEND_5,
    TAB5_SEND_6,
    TAB5_SEND_7,
    TAB5_SEND_8,
    TAB5_SEND_9,
    TAB5_SEND_10,
    TAB5_SEND_11,
    TEXTMSG_8,
    TEXTMSG_9,
    TEXTMSG_10,
};
} // namespace TabPanel5

namespace TabPanel6 { // "DEBUG"
// Value controls, switches and the ring take 2 to 9; TAB6_SEND_n is n + 9.
enum : int {
    TAB6_NUMERIC_SET_1 = 2,
    TAB6_NUMERIC_SET_2,
    TAB6_BINARYSWITCH_3,
    TAB6_RING_4,
    TAB6_NUMERIC_SET_5,
    TAB6_NUMERIC_SET_6,
    TAB6_BINARYSWITCH_7,
    TAB6_BINARYSWITCH_8,
    TAB6_SEND_1,
    TAB6_SEND_2,
    TAB6_SEND_3,
    TAB6_SEND_4,
    TAB6_SEND_5,
    TAB6_SEND_6,
    TAB6_SEND_7,
    TAB6_SEND_8,
    TEXTMSG_7,
    TEXTMSG_8,
    TEXTMSG_9,
    TEXTMSG_10,
};
} // namespace TabPanel6

void RegisterMainwinResources();
// The two panels' descriptions, as data.
struct PanelDesc;
// Each returns the one object built on its first call. PanelDesc is only declared here, so using
// its members needs the header that defines it.
const PanelDesc &MainWindowDescription();
const PanelDesc &ParameterSetDescription();
