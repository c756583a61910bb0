#include "layout.h"

#include "keyboard.h"

#include <QBoxLayout>
#include <QGridLayout>

namespace platform::qt {
namespace {

const PlacedControl *find(const std::map<int, PlacedControl> &controls, int id) {
    auto it = controls.find(id);
    return it == controls.end() || !it->second.widget ? nullptr : &it->second;
}

// A control as it stands in a row or column: with its label left of it, or above it.
void addLabelled(QBoxLayout *box, const PlacedControl &ctrl, int stretch) {
    if (!ctrl.label) {
        box->addWidget(ctrl.widget, stretch);
        return;
    }
    QBoxLayout *pair;
    if (ctrl.labelPlace == LabelPlace::Above)
        pair = new QVBoxLayout();
    else
        pair = new QHBoxLayout();
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(ctrl.label);
    pair->addWidget(ctrl.widget, 1);
    box->addLayout(pair, stretch);
}

// Form rows: the label in the first column, the control in the second, extras after it.
QLayout *buildForm(const LayoutItem &item, const std::map<int, PlacedControl> &controls,
                   std::set<int> &placed) {
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    int row = 0;
    int lastColumn = 1;
    QWidget *previous = nullptr; // the tab order's last stop so far
    for (const auto &formRow : item.rows) {
        std::vector<QWidget *> rowWidgets;
        if (const PlacedControl *ctrl = find(controls, formRow.field)) {
            placed.insert(formRow.field);
            if (ctrl->kind != CtrlKind::TextMsg)
                rowWidgets.push_back(ctrl->widget);
            if (ctrl->kind == CtrlKind::TextMsg) {
                grid->addWidget(ctrl->widget, row, 0); // a caption in the label column
            } else {
                if (ctrl->label)
                    grid->addWidget(ctrl->label, row, 0);
                // Numbers and switches keep their own width; a ring (long item texts)
                // spans the unit columns instead of widening the value column.
                if (ctrl->kind == CtrlKind::Ring && formRow.extras.empty())
                    grid->addWidget(ctrl->widget, row, 1, 1, -1, Qt::AlignLeft);
                else
                    grid->addWidget(ctrl->widget, row, 1, Qt::AlignLeft);
            }
        }
        int column = 2;
        for (int extra : formRow.extras) {
            if (const PlacedControl *ctrl = extra ? find(controls, extra) : nullptr) {
                placed.insert(extra);
                grid->addWidget(ctrl->widget, row, column);
                rowWidgets.push_back(ctrl->widget);
            }
            ++column;
        }
        LinkFormRow(previous, rowWidgets);
        lastColumn = std::max(lastColumn, column - 1);
        ++row;
    }
    // Slack goes to an empty column on the right, so units stay by their values.
    grid->setColumnStretch(lastColumn + 1, 1);
    return grid;
}

void addChild(QBoxLayout *box, const LayoutItem &child,
              const std::map<int, PlacedControl> &controls, std::set<int> &placed) {
    switch (child.type) {
    case LayoutItem::Type::Stretch:
        box->addStretch(child.stretch);
        break;
    case LayoutItem::Type::Control:
        if (const PlacedControl *ctrl = find(controls, child.control)) {
            placed.insert(child.control);
            addLabelled(box, *ctrl, child.stretch);
        }
        break;
    default:
        box->addLayout(BuildLayout(child, controls, placed), child.stretch);
        break;
    }
}

} // namespace

QLayout *BuildLayout(const LayoutItem &item, const std::map<int, PlacedControl> &controls,
                     std::set<int> &placed) {
    if (item.type == LayoutItem::Type::Form)
        return buildForm(item, controls, placed);
    QBoxLayout *box;
    if (item.type == LayoutItem::Type::Row)
        box = new QHBoxLayout();
    else
        box = new QVBoxLayout();
    box->setContentsMargins(0, 0, 0, 0);
    if (item.type == LayoutItem::Type::Control) {
        addChild(box, item, controls, placed);
        return box;
    }
    for (const auto &child : item.children)
        addChild(box, child, controls, placed);
    return box;
}

} // namespace platform::qt
