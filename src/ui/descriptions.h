// The controls of the panels as their descriptions give them: label, kind, the unit
// beside them. Read from the descriptions (data), so no panel has to be loaded.
#pragma once

#include "platform/uir.h"
#include "ui/bindings.h"

#include <string>

// A control of a parameter page or of a debug page named by a binding; nullptr if the
// descriptions have none.
const CtrlDesc *DescribedControl(const ControlRef &where);
// The unit text beside it on its form row; "" when none stands there.
std::string DescribedUnit(const ControlRef &where);

// The command button in its form row (the row's "OK"); 0 when it has none.
int DescribedButton(const ControlRef &where);

// The same for a control of the main window.
const CtrlDesc *MainWindowControl(int control);
std::string MainWindowUnit(int control);
