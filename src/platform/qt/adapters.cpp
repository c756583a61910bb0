/*
 * Builds the Qt widget behind each kind of panel control and keeps it in step with the control's
 * state. MakeControlAdapter picks one ControlAdapter subclass by the descriptor's kind, and each
 * constructor creates its widget under site.parent and wires the widget's user signals back
 * through site.userEdited or FireCtrlEvent. The view then calls show() with the whole state and
 * apply() with single value changes. Several adapters compare against what the widget already
 * shows before setting, so repeated pushes of the same value cause no repaint. Each adapter keeps
 * a raw pointer to a widget parented to site.parent.
 */
#include "adapters.h"

#include "platform/qt_view.h"
#include "widgets.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace platform::qt {
namespace {

using UK = ControlUpdate::Kind;

class NumericAdapter : public ControlAdapter {
  public:
    NumericAdapter(const CtrlDesc &desc, const ControlSite &site) {
        box_ = new NumericBox(site.parent);
        box_->setDecimals(2);
        // An unbounded side of the descriptor's range (not finite) becomes ±1e15, so the spin box
        // always gets a finite range.
        box_->setRange(std::isfinite(desc.minValue) ? desc.minValue : -1e15,
                       std::isfinite(desc.maxValue) ? desc.maxValue : 1e15);
        box_->setSingleStep(1.0);
        box_->setAlignment(Qt::AlignRight);
        // An indicator only displays: no typing and no step arrows.
        if (desc.indicator) {
            box_->setReadOnly(true);
            box_->setButtonSymbols(QAbstractSpinBox::NoButtons);
        }
        // The store records the user's number and userEdited gets the store's change counter; box_
        // as context drops the connection with the box.
        QObject::connect(box_, &QDoubleSpinBox::valueChanged, box_, [site](double v) {
            site.userEdited(StoreUserNumber(site.panel, site.control, v));
        });
    }
    QWidget *widget() const override { return box_; }
    LabelPlace labelPlace() const override { return LabelPlace::Left; }
    void show(const ControlState &state) override { box_->setValue(state.number); }
    void apply(const ControlUpdate &update) override {
        // The live data sets every readout on every pass; a spin box repaints even when
        // given the value it shows.
        if (update.kind == UK::Number && !showsAlready(update.number))
            box_->setValue(update.number);
    }

  private:
    // Compares against what the box would show after rounding to its decimals and clamping to its
    // range. With 2 decimals, 3.14159 becomes 3.14, so a box already showing 3.14 is left alone;
    // 2e15 clamps to the 1e15 maximum.
    bool showsAlready(double value) const {
        double rounded = QString::number(value, 'f', box_->decimals()).toDouble();
        return box_->value() == std::clamp(rounded, box_->minimum(), box_->maximum());
    }
    QDoubleSpinBox *box_;
};

class RingAdapter : public ControlAdapter {
  public:
    RingAdapter(const CtrlDesc &desc, const ControlSite &site) : name_(desc.name) {
        combo_ = new QComboBox(site.parent);
        combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Programmatic changes run with signals blocked: this is the user's choice.
        QComboBox *combo = combo_;
        // Item data holds the ring value, not the index, so the value reported is the item's
        // value. Index -1 (no current item, as after clear()) is not reported.
        QObject::connect(combo_, &QComboBox::currentIndexChanged, combo_, [site, combo](int i) {
            if (i >= 0)
                site.userEdited(
                    StoreUserInteger(site.panel, site.control, combo->itemData(i).toInt()));
        });
    }
    QWidget *widget() const override { return combo_; }
    LabelPlace labelPlace() const override { return LabelPlace::Left; }
    void show(const ControlState &state) override {
        setItems(state.items);
        select(state.integer);
    }
    void apply(const ControlUpdate &update) override {
        if (update.kind == UK::Integer)
            select(update.integer);
    }

  private:
    // Looks the item up by its value; a value no item has leaves the selection as it is.
    void select(int value) {
        int index = combo_->findData(value);
        if (index >= 0)
            combo_->setCurrentIndex(index);
    }
    // Rebuilds the list only when the count, a shown text or a value differs, so repeated show()
    // calls leave an unchanged list untouched.
    void setItems(const std::vector<RingItem> &items) {
        bool same = combo_->count() == static_cast<int>(items.size());
        for (int i = 0; same && i < combo_->count(); ++i)
            same = combo_->itemText(i) == Shown(items[i].text, name_) &&
                   combo_->itemData(i).toInt() == items[i].value;
        if (same)
            return;
        combo_->clear();
        for (const auto &item : items)
            combo_->addItem(Shown(item.text, name_), item.value);
    }
    QComboBox *combo_;
    // Passed with each item text to Shown.
    std::string name_;
};

// A ring that only shows a status: its item's text in a read-only field, like the numeric
// readouts; there is no list to open and nothing to pick.
class StatusRingAdapter : public ControlAdapter {
  public:
    StatusRingAdapter(const CtrlDesc &desc, const ControlSite &site) : name_(desc.name) {
        field_ = new QLineEdit(site.parent);
        field_->setReadOnly(true);
        field_->setFocusPolicy(Qt::NoFocus);
        // Wide enough for 34 'x' characters in the field's own font.
        field_->setMinimumWidth(field_->fontMetrics().horizontalAdvance(QString(34, 'x')));
    }
    QWidget *widget() const override { return field_; }
    LabelPlace labelPlace() const override { return LabelPlace::Left; }
    void show(const ControlState &state) override {
        // Kept because apply() brings only the integer, and its text must be found here.
        items_ = state.items;
        select(state.integer);
    }
    void apply(const ControlUpdate &update) override {
        if (update.kind == UK::Integer)
            select(update.integer);
    }

  private:
    // A value no item has leaves the text unchanged; if several items share the value, the last
    // one's text remains. The text is set only when it differs.
    void select(int value) {
        for (const auto &item : items_)
            if (item.value == value) {
                QString text = Shown(item.text, name_);
                if (field_->text() != text)
                    field_->setText(text);
            }
    }
    QLineEdit *field_;
    std::vector<RingItem> items_;
    std::string name_;
};

class SwitchAdapter : public ControlAdapter {
  public:
    SwitchAdapter(const CtrlDesc &desc, const ControlSite &site) {
        switch_ = new SwitchWidget(site.parent, Shown(desc.offText, desc.name).toStdString(),
                                   Shown(desc.onText, desc.name).toStdString());
        // Only user changes reach the store; setValue() from show() and apply() goes through a
        // different path.
        switch_->onUserChange = [site](int v) {
            site.userEdited(StoreUserInteger(site.panel, site.control, v));
        };
    }
    QWidget *widget() const override { return switch_; }
    LabelPlace labelPlace() const override { return LabelPlace::Left; }
    void show(const ControlState &state) override { switch_->setValue(state.integer); }
    void apply(const ControlUpdate &update) override {
        if (update.kind == UK::Integer)
            switch_->setValue(update.integer);
    }

  private:
    SwitchWidget *switch_;
};

class ButtonAdapter : public ControlAdapter {
  public:
    ButtonAdapter(const CtrlDesc &desc, const ControlSite &site) {
        // Not auto-default, so it does not become the button that Enter presses in a dialog when
        // it takes the focus.
        button_ = new QPushButton(buttonText(desc.label), site.parent);
        button_->setAutoDefault(false);
        // Only the ids are captured: a click fires a commit event and stores no value.
        int panel = site.panel, control = site.control;
        QObject::connect(button_, &QPushButton::clicked, button_,
                         [panel, control] { FireCtrlEvent(panel, control, EVENT_COMMIT); });
    }
    QWidget *widget() const override { return button_; }
    void show(const ControlState &state) override { button_->setText(buttonText(state.text)); }
    void apply(const ControlUpdate &update) override {
        if (update.kind == UK::Text)
            button_->setText(buttonText(update.text));
    }

  private:
    QPushButton *button_;
};

class TextAdapter : public ControlAdapter {
  public:
    TextAdapter(const CtrlDesc &desc, const ControlSite &site) : name_(desc.name) {
        label_ = new QLabel(Shown(desc.label, name_), site.parent);
    }
    QWidget *widget() const override { return label_; }
    void show(const ControlState &state) override { label_->setText(Shown(state.text, name_)); }
    void apply(const ControlUpdate &update) override {
        if (update.kind == UK::Text)
            label_->setText(Shown(update.text, name_));
    }

  private:
    QLabel *label_;
    std::string name_;
};

class LedAdapter : public ControlAdapter {
  public:
    // Colours start at 0 until the first show() supplies them.
    explicit LedAdapter(const ControlSite &site) { led_ = new LedWidget(site.parent); }
    QWidget *widget() const override { return led_; }
    LabelPlace labelPlace() const override { return LabelPlace::Left; }
    void show(const ControlState &state) override {
        onColor_ = state.onColor;
        offColor_ = state.offColor;
        // Any non-zero integer lights the LED in onColor_.
        led_->setState(state.integer != 0, onColor_, offColor_);
    }
    void apply(const ControlUpdate &update) override {
        if (update.kind == UK::Integer)
            led_->setState(update.integer != 0, onColor_, offColor_);
    }

  private:
    LedWidget *led_;
    int onColor_ = 0;
    int offColor_ = 0;
};

class TableAdapter : public ControlAdapter {
  public:
    TableAdapter(const CtrlDesc &desc, const ControlSite &site) {
        // Every cell gets an empty item up front, so cellItem() finds one for each cell in range.
        table_ = new QTableWidget(desc.rows, desc.cols, site.parent);
        table_->horizontalHeader()->hide();
        table_->verticalHeader()->hide();
        table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
        table_->horizontalHeader()->setStretchLastSection(true);
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->setSelectionMode(QAbstractItemView::NoSelection);
        table_->setFocusPolicy(Qt::NoFocus);
        table_->setShowGrid(true);
        for (int r = 0; r < desc.rows; ++r)
            for (int c = 0; c < desc.cols; ++c)
                table_->setItem(r, c, new QTableWidgetItem());
    }
    QWidget *widget() const override { return table_; }
    LabelPlace labelPlace() const override { return LabelPlace::Above; }
    void show(const ControlState &state) override {
        // Cells come as one flat list in row order; cells without an item are skipped, and text or
        // colour is set only when it differs.
        for (size_t i = 0; i < state.cells.size(); ++i) {
            QTableWidgetItem *item = cellItem(static_cast<int>(i));
            if (!item)
                continue;
            QString text = qs(state.cells[i]);
            if (item->text() != text)
                item->setText(text);
            QColor color = toQColor(state.cellColors[i]);
            if (item->foreground().color() != color)
                item->setForeground(color);
        }
    }
    // Cell updates are applied as they come, without comparing; other kinds are ignored.
    void apply(const ControlUpdate &update) override {
        QTableWidgetItem *item = cellItem(update.cell);
        if (!item)
            return;
        if (update.kind == UK::CellText)
            item->setText(qs(update.text));
        else if (update.kind == UK::CellColor)
            item->setForeground(toQColor(update.integer));
    }

  private:
    // Maps a flat cell index to row and column. With 3 columns, cell 7 is row 2, column 1. A table
    // with no columns yields nullptr, as does a row past the end.
    QTableWidgetItem *cellItem(int cell) const {
        int cols = table_->columnCount();
        return cols ? table_->item(cell / cols, cell % cols) : nullptr;
    }
    QTableWidget *table_;
};

// A control that only stands there (a picture, a splitter's line): made once, never
// changed.
class StaticAdapter : public ControlAdapter {
  public:
    explicit StaticAdapter(QWidget *widget) : widget_(widget) {}
    QWidget *widget() const override { return widget_; }
    void show(const ControlState &) override {}
    void apply(const ControlUpdate &) override {}

  private:
    QWidget *widget_;
};

// The pixmap comes from DrawPicture by the descriptor's picture name, centred in the label.
QWidget *makePicture(const CtrlDesc &desc, QWidget *parent) {
    auto *picture = new QLabel(parent);
    picture->setPixmap(DrawPicture(desc.picture));
    picture->setAlignment(Qt::AlignCenter);
    return picture;
}

// A sunken horizontal line.
QWidget *makeSplitterLine(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

class TimerAdapter : public ControlAdapter {
  public:
    // The timer has no widget; it is parented to site.parent so it lives as long as the panel.
    explicit TimerAdapter(const ControlSite &site) {
        timer_ = new QTimer(site.parent);
        // A timer control ticks at its interval, never before: Qt's default coarse timer
        // may fire up to 5 % early, and a 10 s keep-alive would come at 9.5 s.
        timer_->setTimerType(Qt::PreciseTimer);
        int panel = site.panel, control = site.control;
        QObject::connect(timer_, &QTimer::timeout, timer_,
                         [panel, control] { FireCtrlEvent(panel, control, EVENT_TIMER_TICK); });
    }
    QWidget *widget() const override { return nullptr; }
    void show(const ControlState &state) override {
        // Interval in seconds, rounded to whole milliseconds: 0.25 s gives 250 ms.
        timer_->setInterval(static_cast<int>(std::lround(state.interval * 1000.0)));
        // A running timer is not restarted by another show(). A disabled control, or an interval
        // of zero or less, stops it.
        if (state.enabled && state.interval > 0) {
            if (!timer_->isActive())
                timer_->start();
        } else {
            timer_->stop();
        }
    }
    void apply(const ControlUpdate &) override {}

  private:
    QTimer *timer_;
};

class TabAdapter : public ControlAdapter {
  public:
    TabAdapter(const ControlState &state, const ControlSite &site) {
        tabs_ = new QTabWidget(site.parent);
        tabs_->setUsesScrollButtons(false); // every page caption stays in sight
        // Pages whose info cannot be had are skipped, so tab indexes count only the pages added.
        for (int page : state.pageHandles) {
            PanelInfo info;
            if (!GetPanelInfo(page, &info))
                continue;
            tabs_->addTab(site.buildPage(page), Shown(info.title, info.name));
        }
        // The new index is stored before the event fires, so a handler for the event finds the
        // store already holding it.
        QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [site](int index) {
            site.userEdited(StoreUserInteger(site.panel, site.control, index));
            FireCtrlEvent(site.panel, site.control, EVENT_ACTIVE_TAB_CHANGE);
        });
    }
    QWidget *widget() const override { return tabs_; }
    // The integer is the tab index.
    void show(const ControlState &state) override { tabs_->setCurrentIndex(state.integer); }
    void apply(const ControlUpdate &update) override {
        if (update.kind == UK::Integer)
            tabs_->setCurrentIndex(update.integer);
    }

  private:
    QTabWidget *tabs_;
};

} // namespace

// state.desc must be set, as it is dereferenced before the kind is looked at.
std::unique_ptr<ControlAdapter> MakeControlAdapter(const ControlState &state,
                                                   const ControlSite &site) {
    const CtrlDesc &desc = *state.desc;
    switch (desc.kind) {
    case CtrlKind::Numeric:
        return std::make_unique<NumericAdapter>(desc, site);
    case CtrlKind::Ring:
        // An indicator ring is shown as a read-only status field, not a list.
        if (desc.indicator)
            return std::make_unique<StatusRingAdapter>(desc, site);
        return std::make_unique<RingAdapter>(desc, site);
    case CtrlKind::BinarySwitch:
        return std::make_unique<SwitchAdapter>(desc, site);
    case CtrlKind::CommandButton:
        return std::make_unique<ButtonAdapter>(desc, site);
    case CtrlKind::TextMsg:
        return std::make_unique<TextAdapter>(desc, site);
    case CtrlKind::Led:
        return std::make_unique<LedAdapter>(site);
    case CtrlKind::Table:
        return std::make_unique<TableAdapter>(desc, site);
    case CtrlKind::Picture:
        return std::make_unique<StaticAdapter>(makePicture(desc, site.parent));
    case CtrlKind::Splitter:
        return std::make_unique<StaticAdapter>(makeSplitterLine(site.parent));
    case CtrlKind::Timer:
        return std::make_unique<TimerAdapter>(site);
    case CtrlKind::Tab:
        return std::make_unique<TabAdapter>(state, site);
    }
    // A kind the switch does not name gets no adapter.
    return nullptr;
}

} // namespace platform::qt
