// "debug.uir": the debug panel with its two pages.
#include "ui/debug_uir.h"
#include "uir_build.h"

using namespace uir;

namespace {

// A switch whose two texts are 是 and 否, used by the settings page's yes/no rows.
CtrlDesc yesNo(int id, const char *name, const char *label) {
    return binarySwitch(id, name, label, "是", "否");
}

// Each row's last string names its OK button's callback and must match a QEN_DEBUG_EDITS name, as
// only those names are registered; a trailing text id and string give the unit that DescribedUnit
// reads.
PageDesc settingsPage() {
    using namespace DbgTab1;
    return paramPage(
        "DBG_TAB1", "设置",
        {
            row(numeric(N(NUMERIC_SET_1), "电流比例系数"), N(DEBUG_TAB1_SEND_1),
                "debug_tab1_send_1"),
            row(numeric(N(NUMERIC_SET_2), "电流积分系数"), N(DEBUG_TAB1_SEND_2),
                "debug_tab1_send_2"),
            row(numeric(N(NUMERIC_SET_6), "电角度偏移量"), N(DEBUG_TAB1_SEND_6),
                "debug_tab1_send_6", N(TEXTMSG_8), "度"),
            row(yesNo(N(BINARYSWITCH_7), "恢复出厂设置"), N(DEBUG_TAB1_SEND_7),
                "debug_tab1_send_7"),
            row(yesNo(N(BINARYSWITCH_8), "保存使能"), N(DEBUG_TAB1_SEND_8), "debug_tab1_send_8"),
            row(yesNo(N(BINARYSWITCH_15), "HALL故障屏蔽使能"), N(DEBUG_TAB1_SEND_15),
                "debug_tab1_send_15"),
        });
}

PageDesc testPage() {
    using namespace DbgTab2;
    // Ring items pair a text with the value sent: the run-mode ring accepts 0 to 3 and the angle
    // ring 0 to 2, with 0 listed last in both.
    return paramPage(
        "DBG_TAB2", "调试",
        {
            row(ring(N(RING_4), "运行模式选择",
                     {{"测试HALL", 1}, {"电流环DEBUG", 2}, {"电压环DEBUG", 3}, {"正常运行", 0}}, 3),
                N(DEBUG_TAB2_SEND_4), "debug_tab2_send_4"),
            row(binarySwitch(N(BINARYSWITCH_3), "测试使能", "使能", "停止"), N(DEBUG_TAB2_SEND_3),
                "debug_tab2_send_3"),
            row(numeric(N(NUMERIC_SET_5), "测试给定电流D"), N(DEBUG_TAB2_SEND_5),
                "debug_tab2_send_5", N(TEXTMSG_7), "A"),
            row(numeric(N(NUMERIC_SET_9), "测试给定电流Q"), N(DEBUG_TAB2_SEND_9),
                "debug_tab2_send_9", N(TEXTMSG_9), "A"),
            row(ring(N(RING_11), "角度选择", {{"固定角度", 1}, {"旋转角度", 2}, {"HALL", 0}}, 2),
                N(DEBUG_TAB2_SEND_11), "debug_tab2_send_11"),
            row(numeric(N(NUMERIC_SET_10), "测试给定频率"), N(DEBUG_TAB2_SEND_10),
                "debug_tab2_send_10", N(TEXTMSG_10), "Hz"),
            row(numeric(N(NUMERIC_SET_12), "测试给定电压VD"), N(DEBUG_TAB2_SEND_12),
                "debug_tab2_send_12"),
            row(numeric(N(NUMERIC_SET_13), "测试给定电压VD"), N(DEBUG_TAB2_SEND_13),
                "debug_tab2_send_13"),
            row(numeric(N(NUMERIC_SET_14), "测试给定电角度"), N(DEBUG_TAB2_SEND_14),
                "debug_tab2_send_14"),
        });
}

PanelDesc debugPanel() {
    PanelDesc panel;
    panel.name = "PANEL_DEBG";
    panel.title = "DEBUG";
    panel.width = 318;
    panel.height = 375;
    // The page order gives the tab indexes: settings is page 0 and test is page 1, which
    // panel_debug_tab[0] and [1] and the description lookup by page index rely on.
    panel.controls = {tab(PanelDebg::N(TAB), "refreshDebugTab", {settingsPage(), testPage()})};
    panel.layout = LayColumn({LayCtrl(PanelDebg::TAB, 1)});
    return panel;
}

} // namespace

const PanelDesc &DebugPanelDescription() {
    // Built on the first call; every later call returns the same object, so the pointer handed to
    // RegisterPanelResource stays valid.
    static const PanelDesc panel = debugPanel();
    return panel;
}

void RegisterDebugResources() {
    // Registered under the file name "debug.uir" with the panel id PANEL_DEBG (1).
    RegisterPanelResource("debug.uir", PANEL_DEBG, &DebugPanelDescription());
}
