// Panel of "debug.uir": the debug panel, its pages and their controls.
#pragma once

constexpr int PANEL_DEBG = 1;

namespace PanelDebg {
enum : int { TAB = 2 };
} // namespace PanelDebg

constexpr int DBG_TAB_PAGE_COUNT = 2;

namespace DbgTab1 { // "设置"
enum : int {
    NUMERIC_SET_1 = 2,
    NUMERIC_SET_2,
    NUMERIC_SET_6,
    BINARYSWITCH_7,
    BINARYSWITCH_8,
    BINARYSWITCH_15,
    DEBUG_TAB1_SEND_1,
    DEBUG_TAB1_SEND_2,
    DEBUG_TAB1_SEND_6,
    DEBUG_TAB1_SEND_7,
    DEBUG_TAB1_SEND_8,
    DEBUG_TAB1_SEND_15,
    TEXTMSG_8,
};
} // namespace DbgTab1

namespace DbgTab2 { // "调试"
enum : int {
    RING_4 = 2,
    BINARYSWITCH_3,
    NUMERIC_SET_5,
    NUMERIC_SET_9,
    RING_11,
    NUMERIC_SET_10,
    NUMERIC_SET_12,
    NUMERIC_SET_13,
    NUMERIC_SET_14,
    DEBUG_TAB2_SEND_4,
    DEBUG_TAB2_SEND_3,
    DEBUG_TAB2_SEND_5,
    DEBUG_TAB2_SEND_9,
    DEBUG_TAB2_SEND_11,
    DEBUG_TAB2_SEND_10,
    DEBUG_TAB2_SEND_12,
    DEBUG_TAB2_SEND_13,
    DEBUG_TAB2_SEND_14,
    TEXTMSG_7,
    TEXTMSG_9,
    TEXTMSG_10,
};
} // namespace DbgTab2

void RegisterDebugResources();
// The debug panel's description, as data.
struct PanelDesc;
const PanelDesc &DebugPanelDescription();
