// A panel's layout description turned into Qt layouts: rows, columns and forms, so fonts
// and high-DPI screens get the room they need.
#pragma once

#include "adapters.h"
#include "platform/uir.h"

#include <QLabel>
#include <QLayout>

#include <map>
#include <set>

namespace platform::qt {

// A control as the layout places it.
struct PlacedControl {
    CtrlKind kind = CtrlKind::TextMsg;
    QWidget *widget = nullptr; // nullptr: nothing to place (timers)
    QLabel *label = nullptr;
    LabelPlace labelPlace = LabelPlace::None;
};

// Builds the layout for item; every control it places is added to placed.
QLayout *BuildLayout(const LayoutItem &item, const std::map<int, PlacedControl> &controls,
                     std::set<int> &placed);

} // namespace platform::qt
