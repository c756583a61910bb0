// One adapter per control kind: it makes the control's widget, shows the control's whole
// state, and applies single changes as they arrive from the store.
#pragma once

#include "platform/view_backend.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace platform::qt {

// Where a control sits and how its adapter reports back to the view.
struct ControlSite {
    int panel = 0;
    int control = 0;
    QWidget *parent = nullptr;
    // The user changed the value; seq is the store's change counter after that edit.
    std::function<void(unsigned long long seq)> userEdited;
    // Builds the widget of a tab page (a panel of its own).
    std::function<QWidget *(int page)> buildPage;
};

enum class LabelPlace { None, Left, Above };

class ControlAdapter {
  public:
    virtual ~ControlAdapter() = default;
    // The control's widget; nullptr for controls that are not seen (timers).
    virtual QWidget *widget() const = 0;
    // Where the control's label goes.
    virtual LabelPlace labelPlace() const { return LabelPlace::None; }
    // Shows the control's whole state (at load, and after an attribute change).
    virtual void show(const ControlState &state) = 0;
    // Applies one value change (never Resync, which the view turns into show()).
    virtual void apply(const ControlUpdate &update) = 0;
};

std::unique_ptr<ControlAdapter> MakeControlAdapter(const ControlState &state,
                                                   const ControlSite &site);

} // namespace platform::qt
