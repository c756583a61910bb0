// The debug panel's callbacks: each "OK" stores its row's entry in dataItem6 and marks it
// for writing; a page change asks for the table again.
#pragma once

// name, record of dataItem6: each button commits the record's control on the debug panel.
#define QEN_DEBUG_EDITS(X)                                                                         \
    X(debug_tab1_send_1, 0)                                                                        \
    X(debug_tab1_send_2, 1)                                                                        \
    X(debug_tab1_send_6, 5)                                                                        \
    X(debug_tab1_send_7, 6)                                                                        \
    X(debug_tab1_send_8, 7)                                                                        \
    X(debug_tab1_send_15, 14)                                                                      \
    X(debug_tab2_send_3, 2)                                                                        \
    X(debug_tab2_send_4, 3)                                                                        \
    X(debug_tab2_send_5, 4)                                                                        \
    X(debug_tab2_send_9, 8)                                                                        \
    X(debug_tab2_send_10, 9)                                                                       \
    X(debug_tab2_send_11, 10)                                                                      \
    X(debug_tab2_send_12, 11)                                                                      \
    X(debug_tab2_send_13, 12)                                                                      \
    X(debug_tab2_send_14, 13)

#define QEN_DECLARE_DEBUG_EDIT(name, record)                                                       \
    int name(int panel, int control, int event, void *data, int e1, int e2);
QEN_DEBUG_EDITS(QEN_DECLARE_DEBUG_EDIT)
#undef QEN_DECLARE_DEBUG_EDIT

int refreshDebugTab(int panel, int control, int event, void *data, int e1, int e2);

void RegisterDebugCallbacks();
