// The "OK" buttons of the parameter pages: tab1_send_1 ... tab6_send_8. Each stores its
// row's entry in the page's table and raises the record's write flag; the communication
// thread sends it.
#pragma once

// name, table (page) number, record, what the button writes (ui/bindings.h)
#define QEN_PARAMETER_EDITS(X)                                                                     \
    X(tab1_send_1, 1, 0, PageControl)                                                              \
    X(tab1_send_2, 1, 1, PageControl)                                                              \
    X(tab1_send_3, 1, 2, PageControl)                                                              \
    X(tab1_send_4, 1, 3, PageControl)                                                              \
    X(tab1_send_5, 1, 4, PageControl)                                                              \
    X(tab1_send_6, 1, 5, PageControl)                                                              \
    X(tab1_send_7, 1, 6, PageControl)                                                              \
    X(tab1_send_8, 1, 7, PageControl)                                                              \
    X(tab1_send_9, 1, 8, PageControl)                                                              \
    X(tab1_send_10, 1, 9, PageControl)                                                             \
    X(tab1_send_11, 1, 10, PageControl)                                                            \
    X(tab1_send_12, 1, 11, PageControl)                                                            \
    X(tab1_send_13, 1, 12, PageControl)                                                            \
    X(tab1_send_14, 1, 13, PageControl)                                                            \
    X(tab1_send_15, 1, 14, PageControl)                                                            \
    X(tab2_send_1, 2, 0, PageControl)                                                              \
    X(tab2_send_2, 2, 1, PageControl)                                                              \
    X(tab2_send_3, 2, 2, PageControl)                                                              \
    X(tab2_send_4, 2, 3, PageControl)                                                              \
    X(tab2_send_5, 2, 4, PageControl)                                                              \
    X(tab2_send_6, 2, 5, PageControl)                                                              \
    X(tab2_send_7, 2, 6, PageControl)                                                              \
    X(tab3_send_1, 3, 0, PageControl)                                                              \
    X(tab3_send_2, 3, 1, PageControl)                                                              \
    X(tab3_send_3, 3, 2, PageControl)                                                              \
    X(tab3_send_4, 3, 3, PageControl)                                                              \
    X(tab3_send_5, 3, 4, PageControl)                                                              \
    X(tab3_send_6, 3, 5, PageControl)                                                              \
    X(tab3_send_7, 3, 6, PageControl)                                                              \
    X(tab3_send_8, 3, 7, PageControl)                                                              \
    X(tab3_send_9, 3, 8, PageControl)                                                              \
    X(tab3_send_10, 3, 9, PageControl)                                                             \
    X(tab3_send_11, 3, 10, PageControl)                                                            \
    X(tab3_send_12, 3, 11, PageControl)                                                            \
    X(tab3_send_13, 3, 12, PageControl)                                                            \
    X(tab3_send_14, 3, 13, PageControl)                                                            \
    X(tab3_send_15, 3, 14, PageControl)                                                            \
    X(tab3_send_16, 3, 15, PageControl)                                                            \
    X(tab4_send_1, 4, 0, PageControl)                                                              \
    X(tab4_send_2, 4, 1, PageControl)                                                              \
    X(tab4_send_3, 4, 2, PageControl)                                                              \
    X(tab4_send_4, 4, 3, PageControl)                                                              \
    X(tab4_send_5, 4, 4, PageControl)                                                              \
    X(tab4_send_6, 4, 5, PageControl)                                                              \
    X(tab5_send_1, 5, 0, PageControl)                                                              \
    X(tab5_send_2, 5, 1, PageControl)                                                              \
    X(tab5_send_3, 5, 2, PageControl)                                                              \
    X(tab5_send_4, 5, 3, PageControl)                                                              \
    X(tab5_send_5, 5, 4, PageControl)                                                              \
    X(tab5_send_6, 5, 5, PageControl)                                                              \
    X(tab5_send_7, 5, 6, PageControl)                                                              \
    X(tab5_send_8, 5, 7, PageControl)                                                              \
    X(tab5_send_9, 5, 8, PageControl)                                                              \
    X(tab5_send_10, 5, 9, PageControl)                                                             \
    X(tab5_send_11, 5, 10, PageControl)                                                            \
    X(tab6_send_1, 6, 0, PageControl)                                                              \
    X(tab6_send_2, 6, 1, PageControl)                                                              \
    X(tab6_send_3, 6, 2, PageControl)                                                              \
    X(tab6_send_4, 6, 3, PageControl)                                                              \
    X(tab6_send_5, 6, 4, PageControl)                                                              \
    X(tab6_send_6, 6, 5, PageControl)                                                              \
    X(tab6_send_7, 6, 6, Command)                                                                  \
    X(tab6_send_8, 6, 7, Command)

// Declares each button with the run-time's control-callback signature. Table, record and source
// are unused here and only feed the definitions and the registration in parameter_edit.cpp.
// Records count from 0, so tab1_send_1 writes record 0 of table 1, and table numbers run 1 to 6.
#define QEN_DECLARE_EDIT(name, table, record, source)                                              \
    int name(int panel, int control, int event, void *data, int e1, int e2);
// One expansion per list row, so a row added to QEN_PARAMETER_EDITS is declared, defined and
// registered from that single entry. The helper macro is undefined right after so it does not leak
// into including files.
QEN_PARAMETER_EDITS(QEN_DECLARE_EDIT)
#undef QEN_DECLARE_EDIT

void RegisterParameterEditCallbacks();
