// The real program's main window, menus and shutdown, driven through its widgets.
#include "app/mainwin.h"
#include "engine/ems.h"
#include "gui_support.h"
#include "platform/rs232lib.h"
#include "platform/uir.h"
#include "platform/userint.h"
#include "serial/link.h"
#include "serial/sample5.h"
#include "support/link_test_access.h"
#include "ui/panels.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using MainWindowTest = ProgramTest;

// Each row pairs a menu entry with the panel handle and display flag it drives. The handle and
// flag are read through pointers inside the run, so the values the running program holds are the
// ones checked.
TEST_F(MainWindowTest, MenuEntriesToggleTheirPanelsIndependently) {
    struct Toggle {
        const char *entry;
        int *panel;
        int *flag;
    };
    const Toggle toggles[] = {
        {"MENU_COMCONFIGURE", &child, &comConfigure_flag},
        {"MENU_SET", &panel_set, &panelSet_display_flag},
        {"MENU_DEBUG", &panel_debug, &panel_debug_display_flag},
    };
    // runProgram runs the script inside the real program and returns its exit status, which is
    // checked against 0 once clickQuit has ended the run.
    int status = runProgram([&] {
        EXPECT_TRUE(PanelWidget(panelMain)->isVisible());
        // Each panel is shown once, in turn. The steps below rely on all three being visible when
        // this loop ends.
        for (const auto &t : toggles) {
            SCOPED_TRACE(t.entry);
            EXPECT_FALSE(PanelWidget(*t.panel)->isVisible());
            ChooseMenu(t.entry);
            EXPECT_TRUE(PanelWidget(*t.panel)->isVisible());
            EXPECT_EQ(*t.flag, 1);
        }
        // All three are shown now; each entry hides only its own panel.
        ChooseMenu("MENU_SET");
        EXPECT_FALSE(PanelWidget(panel_set)->isVisible());
        EXPECT_TRUE(PanelWidget(child)->isVisible());
        EXPECT_TRUE(PanelWidget(panel_debug)->isVisible());
        // Choosing the Help entry must leave all three panels as they are. The next steps still
        // expect the settings panel to be visible.
        ChooseMenu("MENU1"); // "Help" does nothing

        // The settings panel hides itself with its Quit button; one choice shows it again.
        QTest::mouseClick(FindIn<QPushButton>(child, "QUIT"), Qt::LeftButton);
        // The Quit button on the settings panel both hides it and clears comConfigure_flag, so a
        // single menu choice shows it again.
        EXPECT_FALSE(PanelWidget(child)->isVisible());
        EXPECT_EQ(comConfigure_flag, 0);
        ChooseMenu("MENU_COMCONFIGURE");
        EXPECT_TRUE(PanelWidget(child)->isVisible());

        // The window's close button hides a child panel as its menu entry would.
        PanelWidget(panel_debug)->close();
        // The close is waited for rather than checked at once, because the hide reaches the widget
        // only after events are processed.
        EXPECT_TRUE(SpinUntil([] { return !PanelWidget(panel_debug)->isVisible(); }));
        EXPECT_EQ(panel_debug_display_flag, 0);
        ChooseMenu("MENU_DEBUG");
        EXPECT_TRUE(PanelWidget(panel_debug)->isVisible());
        clickQuit();
    });
    EXPECT_EQ(status, 0);
}

// Records what the shutdown had done by the time the port was closed.
class RecordingPort : public SerialBackend {
  public:
    // Opening always reports success, so shutdown reaches its close step in the open-port case.
    int open(int, const char *, long, int, int, int, int, int) override { return 0; }
    // Takes a snapshot at the moment shutdown closes the port: which port, the comm thread's
    // status (1 once it has ended), and whether the main panel still exists.
    int close(int port) override {
        closedPort = port;
        commThreadEnded = RS232COMThreadStatue.load();
        panelsStillThere = PanelWidget(panelMain) != nullptr;
        return 0;
    }
    // Reports every byte as written.
    int write(int, const char *, int count) override { return count; }
    int read(int, char *, int) override { return 0; }
    int inputQueueLength(int) override { return 0; }
    int flushInput(int) override { return 0; }
    int flushOutput(int) override { return 0; }
    int setTimeout(int, double) override { return 0; }
    // A closedPort of 0 means close was never called, which the closed-port case relies on. A
    // commThreadEnded of -1 means nothing was recorded.
    int closedPort = 0;
    int commThreadEnded = -1;
    bool panelsStillThere = false;
};

// Runs once with the port closed and once with it open. Each run gets a fresh RecordingPort, so
// the snapshots of one run cannot leak into the next.
TEST_F(MainWindowTest, QuitStopsThreadsThenClosesThePortThenReleasesPanels) {
    struct Case {
        bool portOpen;
    };
    for (Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.portOpen ? "port open" : "port closed");
        RecordingPort port;
        SetSerialBackend(&port);
        int status = runProgram([&] {
            EXPECT_NE(RS232COMThreadHandle, nullptr);
            EXPECT_NE(RefreshUIThreadHandle, nullptr);
            if (c.portOpen) {
                // Marks the link open on port 7 without a real open, so shutdown has a port to
                // close.
                LinkTestAccess::markOpen(TheLink(), 7);
            }
            clickQuit();
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(RS232COMThreadStatue, 1);
        EXPECT_EQ(RefreshUIThreadStatue, 1);
        // After the run, PanelWidget no longer finds the main panel, so the panels were released.
        EXPECT_EQ(PanelWidget(panelMain), nullptr); // released
        if (c.portOpen) {
            EXPECT_EQ(port.closedPort, 7);
            // Together with the next check, this proves the order: the comm thread had already
            // ended, and the panels still existed, when the port was closed.
            EXPECT_EQ(port.commThreadEnded, 1);
            EXPECT_TRUE(port.panelsStillThere);
        } else {
            EXPECT_EQ(port.closedPort, 0); // no CloseCom with the port closed
        }
        // The link and the run-time state are reset, so the second iteration starts as the first
        // did.
        LinkTestAccess::markClosed(TheLink());
        CloseRunTime();
    }
}

TEST_F(MainWindowTest, SigtermEndsTheProgramLikeQuit) {
    // The signal is raised from inside the run. The program must end with status 0 and a stopped
    // comm thread, just as Quit does.
    int status = runProgram([] { raise(SIGTERM); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RS232COMThreadStatue, 1);
}

TEST_F(MainWindowTest, MainWindowThatCannotBeLoadedEndsWithMinusOneBeforeAnyThread) {
    // The handles are cleared first, so any thread started by WinMain would leave a non-null
    // handle behind.
    RS232COMThreadHandle = nullptr;
    RefreshUIThreadHandle = nullptr;
    // A null resource for PANEL_MAIN makes loading the main window fail.
    RegisterPanelResource("mainwin.uir", PANEL_MAIN, nullptr);
    char name[] = "qentool";
    char *argv[] = {name, nullptr};
    EXPECT_EQ(WinMain(1, argv), -1);
    EXPECT_EQ(RS232COMThreadHandle, nullptr);
    EXPECT_EQ(RefreshUIThreadHandle, nullptr);
}

// The refresh is awaited first, so the start-up values are drawn before anything is checked or
// photographed.
TEST_F(MainWindowTest, MainWindowLooksFinished) {
    runProgram([] {
        EXPECT_TRUE(WaitForParameterRefresh());
        QWidget *main = PanelWidget(panelMain);
        // Names for screen readers and automation.
        auto *battery = FindIn<QDoubleSpinBox>(panelMain, "NUMERIC_QUERY_1");
        ASSERT_NE(battery, nullptr);
        EXPECT_EQ(battery->accessibleName(), "Battery voltage");
        EXPECT_EQ(FindIn<QPushButton>(panelMain, "QUITBUTTON")->text(), "&QUIT");
        EXPECT_FALSE(FindIn<QDoubleSpinBox>(panelMain, "NUMERIC_QUERY_2")->isVisible());
        auto *faults = FindIn<QTableWidget>(panelMain, "TABLE_1");
        // The fault table has 48 rows. Row 29, column 0 holds the throttle error label.
        EXPECT_EQ(faults->rowCount(), 48);
        EXPECT_EQ(faults->item(29, 0)->text(), "throttle-err");
        EXPECT_EQ(main->windowTitle(), "QEN ");
        // These values come from the test and are set only so that the screenshot shows a negative
        // voltage, a lit LED and a red cell.
        SetCtrlVal(panelMain, PanelMain::NUMERIC_QUERY_1, -1.5);
        SetCtrlVal(panelMain, PanelMain::LED_RECIEVE, 1);
        SetTableCellAttribute(panelMain, PanelMain::TABLE_1, MakePoint(1, 2), ATTR_TEXT_COLOR,
                              0xFF0000);
        // SetCtrlVal reaches the widget later, so the test waits before checking that the text
        // shows two decimals.
        SpinUntil([&] { return battery->value() == -1.5; });
        EXPECT_EQ(battery->text(), "-1.50");
        SaveScreenshot(main, "main_window");
        ChooseMenu("MENU_COMCONFIGURE");
        SaveScreenshot(PanelWidget(child), "com_configure");
        ChooseMenu("MENU_SET");
        SaveScreenshot(PanelWidget(panel_set), "parameter_set");
        clickQuit();
    });
}

// Worker-thread updates reach the screen in the order they were made, across controls.
TEST_F(MainWindowTest, WorkerUpdatesReachTheScreenInOrder) {
    runProgram([] {
        EXPECT_TRUE(WaitForParameterRefresh()); // the start-up picture is drawn
        auto *inputs = FindIn<QTableWidget>(panelMain, "TABLE_2");
        auto *outputs = FindIn<QTableWidget>(panelMain, "TABLE_3");
        std::vector<QString> seen;
        // Every cell change in either table is recorded as its tag plus the cell's text, so the
        // order of arrival can be compared.
        for (auto [table, tag] : {std::pair{inputs, "I"}, std::pair{outputs, "O"}})
            QObject::connect(table->model(), &QAbstractItemModel::dataChanged,
                             [&seen, table = table, tag = tag](const QModelIndex &index) {
                                 seen.push_back(tag +
                                                table->item(index.row(), index.column())->text());
                             });
        constexpr int count = 300;
        // The worker writes both tables, then the spin box, 300 times from outside the GUI thread.
        std::thread worker([] {
            for (int i = 1; i <= count; ++i) {
                std::string text = std::to_string(i);
                SetTableCellVal(panelMain, PanelMain::TABLE_2, MakePoint(2, 1), text.c_str());
                SetTableCellVal(panelMain, PanelMain::TABLE_3, MakePoint(2, 1), text.c_str());
                SetCtrlVal(panelMain, PanelMain::NUMERIC_QUERY_2, static_cast<double>(i));
            }
        });
        worker.join();
        // The output table is the last table written in each round, so its final value marks the
        // end of the table updates.
        SpinUntil([&] { return outputs->item(0, 1)->text() == QString::number(count); });
        // Expected order alternates by round: I1, O1, I2, O2, and so on up to O300. Any reordered,
        // dropped or merged update breaks the equality checked below.
        std::vector<QString> expected;
        for (int i = 1; i <= count; ++i) {
            expected.push_back("I" + QString::number(i));
            expected.push_back("O" + QString::number(i));
        }
        EXPECT_EQ(FindIn<QDoubleSpinBox>(panelMain, "NUMERIC_QUERY_2")->value(), count);
        EXPECT_EQ(seen, expected);
        clickQuit();
    });
}

// The live-data rings are readouts: they show the controller's status, and a click or a
// key cannot pick another item.
TEST_F(MainWindowTest, LiveDataRingsAreIndicators) {
    runProgram([] {
        EXPECT_TRUE(WaitForParameterRefresh());
        // Stopping the refresh thread keeps its redraws from overwriting the values the test sets.
        // Status 1 confirms it has stopped.
        RefreshUIThreadStop = 1; // the test's values stay on screen
        EXPECT_TRUE(SpinUntil([] { return RefreshUIThreadStatue == 1; }));
        for (const char *name : {"RING_QUERY_0", "RING_QUERY_18", "RING_QUERY_25"}) {
            SCOPED_TRACE(name);
            auto *field = FindIn<QLineEdit>(panelMain, name);
            ASSERT_NE(field, nullptr);
            EXPECT_TRUE(field->isReadOnly());
            // The field is a read-only line edit, and no combo box exists under that name.
            EXPECT_EQ(FindIn<QComboBox>(panelMain, name), nullptr); // no list to open
        }
        SetCtrlVal(panelMain, PanelMain::RING_QUERY_0, 21);
        auto *status = FindIn<QLineEdit>(panelMain, "RING_QUERY_0");
        // The field shows the value, a colon, then the item's label.
        EXPECT_TRUE(SpinUntil([&] { return status->text() == "21:stop brake"; }));
        // A click, a typed digit and the Down key must all leave the value at 21.
        QTest::mouseClick(status, Qt::LeftButton);
        QTest::keyClicks(status, "3");
        QTest::keyClick(status, Qt::Key_Down);
        int value = -1;
        GetCtrlVal(panelMain, PanelMain::RING_QUERY_0, &value);
        EXPECT_EQ(value, 21);
        EXPECT_EQ(status->text(), "21:stop brake");
        // No item holds 2: refused, and nothing is sent to the screen.
        EXPECT_EQ(SetCtrlVal(panelMain, PanelMain::RING_QUERY_0, 2), UIE_BAD_VALUE);
        GetCtrlVal(panelMain, PanelMain::RING_QUERY_0, &value);
        EXPECT_EQ(value, 21);
        // Pending events are processed, so any update that had been queued would show before the
        // text is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(status->text(), "21:stop brake");
        EXPECT_EQ(status->accessibleName(), "System status");
        clickQuit();
    });
}

} // namespace
