/*
 * Runs the desktop tools alongside the panels: DesktopTools makes a Desktop in started() only when
 * the main panel has a Qt widget, drops it in stopping(), and passes tick, view and rowMark on to
 * it, answering with empty values while there is none. Desktop wires the status bar, menu,
 * recording, guards and row marks together, and its tick, run every 250 ms by its own timer, reads
 * the link's state and hands it to each piece in turn.
 */
#include "tools/desktop/desktop_tools.h"

#include "platform/qt_view.h"
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "platform/userint.h"
#include "serial/link.h"
#include "serial/sample5.h"
#include "tools/desktop/factory_restore_guard.h"
#include "tools/desktop/recording_control.h"
#include "tools/desktop/row_marks.h"
#include "tools/desktop/status_bar.h"
#include "tools/desktop/tools_menu.h"
#include "tools/desktop/write_guards.h"
#include "tools/link/port_memory.h"
#include "tools/link/reconnect.h"
#include "tools/live/fault_history.h"
#include "tools/workshop/snapshots.h"
#include "ui/entry_check.h"
#include "ui/panels.h"

#include <QTimer>

// The tools while the panels are up: made by started(), gone at stopping().
class Desktop : public QObject {
  public:
    // Members are built in their declaration order, not in this list's order: status_ comes before
    // recording_ and menu_, which take its bar and recording_, and factoryGuard_ comes before
    // writeGuards_, which takes its address; the lambdas reach writes_ and status_ only when they
    // are called later.
    explicit Desktop(const ToolsOptions &options)
        : options_(options), main_(PanelWidget(panelMain)), status_(main_),
          recording_(main_, status_.bar()),
          menu_(
              main_, [this] { return portText(); }, faultHistory_, recording_),
          factoryGuard_(
              main_, [this] { return portText(); },
              [this](const std::string &text) {
                  writes_.note(text);
                  status_.sayLastWrite(text);
              }),
          writeGuards_(main_, &factoryGuard_, [](int table, int record, const std::string &why) {
              TellEntryRefused(table, record, why);
          }) {
        // The network ports added in earlier runs are listed again.
        ListRememberedNetworkPorts();
        RefreshComSelect();
        // The port that opened last time comes first, unless the command line named one.
        if (!options_.portsNamed && options_.demoDevice.empty())
            PreselectRememberedPort();
        status_.bar()->onFaultsClicked = [this] { menu_.showFaults(); };
        // A refused entry marks its row and is reported under the label of each catalogue entry
        // with that table and record.
        SetEntryRefusedHandler([this](int table, int record, const std::string &why) {
            rowMarks_.refused(table, record, why);
            for (const RegisterInfo &info : ParameterCatalogue())
                if (info.table == table && info.record == record)
                    writes_.refused(info.label, why);
            status_.sayLastWrite(writes_.lastWrite());
        });
        // Tied to this, the single shot does not run if the Desktop is gone before the event loop
        // reaches it.
        if (!options_.recording.empty()) // --open: once the window is up
            QTimer::singleShot(0, this, [this] { menu_.openRecording(options_.recording, true); });
        timer_.setInterval(250);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
        // One tick at once, so the status is filled in before the first 250 ms pass.
        tick();
    }
    // The refused handler captures this, so it is cleared before the members go.
    ~Desktop() override { SetEntryRefusedHandler(nullptr); }

    void tick() {
        // The port watcher goes first, so the status, the port text and the remembered port below
        // all see this tick's port.
        reconnect_.tick();
        writes_.update();
        rowMarks_.tick();
        bool faultsChanged = !faultHistory_.update().empty();
        // A snapshot each time the six tables have all been read after an opening.
        bool snapshotTaken = !snapshots_.tick(portText()).empty();
        menu_.tick(faultsChanged, snapshotTaken, snapshots_.lastError());
        LinkFacts facts;
        facts.nowMs = MonotonicClockMs();
        facts.port = reconnect_.status();
        facts.networkPort = IsNetworkPort(reconnect_.device());
        facts.passwordAccepted = TheLink().hci_commnication_enable_3421() == 1;
        facts.counters = JournalCountersNow();
        status_.update(facts, portText(), reconnect_.note(), writes_);
        rememberOpenPort();
        recording_.tick();
    }

    const ToolsView &view() const { return status_.view(); }
    std::string rowMark(int table, int record) const { return rowMarks_.markOf(table, record); }

  private:
    std::string portText() const {
        std::string device = reconnect_.device();
        if (device.empty())
            return "no port open";
        std::string description;
        // The open device's description from the port list; with no match it stays empty.
        for (const SerialPortInfo &port : SerialPorts())
            if (port.device == device)
                description = port.description;
        return PortText(device, description,
                        !options_.demoDevice.empty() && device == options_.demoDevice);
    }

    // A port that opened is the one to offer first next time (the simulator's is not).
    void rememberOpenPort() {
        const std::string &device = reconnect_.device();
        bool open = reconnect_.status() == PortStatus::Open && !device.empty();
        // remembered_ keeps the same device from being stored again on every tick while it stays
        // open.
        if (open && device != remembered_ && device != options_.demoDevice) {
            RememberPort(device);
            remembered_ = device;
        }
    }

    // Refers to the options held by DesktopTools, which owns this Desktop.
    const ToolsOptions &options_;
    QWidget *main_;
    ReconnectWatcher reconnect_;
    FaultHistory faultHistory_;
    StatusView status_;
    RecordingControl recording_;
    ToolsMenu menu_;
    FactoryRestoreGuard factoryGuard_;
    WriteGuards writeGuards_;
    RowMarks rowMarks_;
    WriteReport writes_;
    SnapshotKeeper snapshots_;
    std::string remembered_;
    QTimer timer_;
};

DesktopTools::DesktopTools(ToolsOptions options) : options_(std::move(options)) {}

DesktopTools::~DesktopTools() = default;

void DesktopTools::started() {
    if (PanelWidget(panelMain)) // the tools need the Qt view
        desktop_ = std::make_unique<Desktop>(options_);
}

void DesktopTools::stopping() {
    desktop_.reset();
}

void DesktopTools::tick() {
    if (desktop_)
        desktop_->tick();
}

ToolsView DesktopTools::view() const {
    // Gives an empty view before started(), after stopping(), or when there is no Qt view.
    return desktop_ ? desktop_->view() : ToolsView{};
}

std::string DesktopTools::rowMark(int table, int record) const {
    return desktop_ ? desktop_->rowMark(table, record) : std::string();
}
