// The tools beside the system, on the whole program against the simulator: the status
// bar in each state of the link, stale marking, write outcomes by name, and the port
// reopened after the adapter is unplugged and plugged in again.
#include "app/mainwin.h"
#include "engine/ems.h"
#include "journal/link_journal.h"
#include "modbus/modbus.h"
#include "platform/runtime.h"
#include "platform/testing.h"
#include "platform/userint.h"
#include "serial/link.h"
#include "sim/simulator.h"
#include "tools/desktop/desktop_tools.h"
#include "tools/desktop/stale_marking.h"
#include "tools_fixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGraphicsEffect>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

TEST_F(ToolsTest, StatusBarTellsEachStateOfTheLink) {
    runProgram([this] {
        EXPECT_TRUE(WaitForParameterRefresh());
        // Closed: nothing shown is a reading.
        ToolsView view = status();
        EXPECT_EQ(view.link, "Port closed");
        EXPECT_EQ(view.port, "no port open");
        EXPECT_EQ(view.faults, "faults: not read yet");
        EXPECT_TRUE(view.liveStale);
        for (const char *name : {"NUMERIC_QUERY_1", "RING_QUERY_0", "TABLE_1"})
            EXPECT_TRUE(greyed(name)) << name;
        EXPECT_TRUE(bannerShown(panel_set_tab[0]));
        EXPECT_EQ(FindIn<QWidget>(panelMain, "STATUS_LINK")->accessibleName(), "Port closed");
        // To the accessibility tree it is a status bar holding the port's and the link's text.
        QAccessibleInterface *bar =
            QAccessible::queryAccessibleInterface(FindIn<QWidget>(panelMain, "STATUS_BAR"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->role(), QAccessible::StatusBar);
        QStringList parts;
        for (int i = 0; i < bar->childCount(); ++i)
            parts << bar->child(i)->text(QAccessible::Name);
        EXPECT_TRUE(parts.contains("Port closed")) << parts.join("|").toStdString();
        EXPECT_TRUE(parts.contains("no port open")) << parts.join("|").toStdString();
        shoot("status_closed");

        // A controller that never answers: the password waits.
        sim->setFault(qensim::Fault::Silent);
        FireCtrlEvent(child, PanelCom::CONFIGURE, EVENT_COMMIT);
        EXPECT_TRUE(waitForLink("Waiting for the controller to accept the password"));
        EXPECT_EQ(status().port, sim->devicePath());
        shoot("status_waiting_for_password");
        // Its first time-out is told at once, counted.
        EXPECT_TRUE(waitForLink("No answer for ")) << status().link;
        EXPECT_NE(status().link.find(" · 1 time-out"), std::string::npos) << status().link;

        // It answers: live, nothing greyed, the pages read.
        sim->setFault(qensim::Fault::None);
        EXPECT_TRUE(waitForReadings());
        EXPECT_FALSE(status().liveStale);
        EXPECT_FALSE(greyed("NUMERIC_QUERY_1"));
        EXPECT_TRUE(SpinUntil([] { return !bannerShown(panel_set_tab[5]); }));
        EXPECT_EQ(status().faults, "no faults");
        shoot("status_live");

        // Silent again: "No answer" once the last reading is 2.5 s old, and greyed.
        QElapsedTimer silence;
        silence.start();
        sim->setFault(qensim::Fault::Silent);
        EXPECT_TRUE(waitForLink("No answer for "));
        std::printf("\"No answer\" %lld ms after the controller fell silent\n",
                    static_cast<long long>(silence.elapsed()));
        EXPECT_TRUE(status().liveStale);
        EXPECT_TRUE(greyed("NUMERIC_QUERY_9"));
        EXPECT_EQ(status().faults.rfind("last read: ", 0), 0u);
        shoot("status_no_answer");
        sim->setFault(qensim::Fault::None);
        EXPECT_TRUE(waitForReadings());
        clickQuit();
    });
}

TEST_F(ToolsTest, WritesReportedByName) {
    runProgram(
        [this] {
            EXPECT_TRUE(waitForReadings());
            QWidget *basic = PanelWidget(panel_set_tab[0]);
            auto *lackVolt = basic->findChild<QDoubleSpinBox *>("TAB1_NUMERIC_SET_2");
            lackVolt->setValue(43.9);
            basic->findChild<QPushButton *>("TAB1_SEND_2")->click();
            EXPECT_TRUE(SpinUntil([] {
                return status().lastWrite == "Lack volt: 43.9 sent as 43";
            })) << status().lastWrite;
            sim->setFault(qensim::Fault::Exception);
            basic->findChild<QDoubleSpinBox *>("TAB1_NUMERIC_SET_3")->setValue(61);
            basic->findChild<QPushButton *>("TAB1_SEND_3")->click();
            EXPECT_TRUE(SpinUntil([] {
                return status().lastWrite ==
                       "Over volt: refused by the controller (slave device failure)";
            })) << status().lastWrite;
            sim->setFault(qensim::Fault::None);
            // A fault out of sight: named on the status bar, and shown on a click.
            sim->setReg(2764, 0x8000);
            EXPECT_TRUE(SpinUntil([] { return status().faults == "1 fault: row 48 (resvd)"; }))
                << status().faults;
            auto *faults = FindIn<QTableWidget>(panelMain, "TABLE_1");
            EXPECT_TRUE(
                SpinUntil([&] { return faults->item(47, 0)->foreground().color() == Qt::red; }));
            QTest::mouseClick(FindIn<QWidget>(panelMain, "STATUS_FAULTS"), Qt::LeftButton);
            QRect row48 = faults->visualItemRect(faults->item(47, 0));
            EXPECT_TRUE(faults->viewport()->rect().intersects(row48));
            shoot("status_write_refused");
            clickQuit();
        },
        true);
}

// Beside each row's "OK", what became of its value: a value the register cannot hold is
// not sent and the field shows the controller's value again; an edit not yet sent, a
// write, a refusal (after which the table is read again) are each marked.
TEST_F(ToolsTest, RowsTellWhatBecameOfTheirValues) {
    runConnected([this] {
        ASSERT_TRUE(waitForReadings());
        parameterSet(0, 0, nullptr, 0);
        QWidget *throttle = PanelWidget(panel_set_tab[3]);
        auto *maxVolt = throttle->findChild<QDoubleSpinBox *>("TAB4_NUMERIC_SET_2");
        double before = maxVolt->value();
        uint16_t held = sim->reg(2609);
        maxVolt->setValue(11);
        throttle->findChild<QPushButton *>("TAB4_SEND_2")->click();
        const std::string why = "11 V does not fit this register: -5.00 to 5.00 V";
        EXPECT_TRUE(SpinUntil([&] { return CurrentRowMark(4, 1) == "Not sent: " + why; }))
            << CurrentRowMark(4, 1);
        EXPECT_EQ(status().lastWrite, "Throttle max volt: not sent, " + why);
        EXPECT_TRUE(SpinUntil([&] { return maxVolt->value() == before; })) << maxVolt->value();
        EXPECT_TRUE(noWriteGoesTo(2609));
        EXPECT_EQ(sim->reg(2609), held); // nothing reached the controller
        EXPECT_EQ(sim->writesTo(2609), 0);

        QWidget *basic = PanelWidget(panel_set_tab[0]);
        auto *overVolt = basic->findChild<QDoubleSpinBox *>("TAB1_NUMERIC_SET_3");
        overVolt->setValue(61);
        EXPECT_TRUE(SpinUntil([] {
            return CurrentRowMark(1, 2) == "Edited, not sent: press OK to write it";
        })) << CurrentRowMark(1, 2);
        basic->findChild<QPushButton *>("TAB1_SEND_3")->click();
        EXPECT_TRUE(SpinUntil([] { return CurrentRowMark(1, 2) == "Written: 61.00 V"; }))
            << CurrentRowMark(1, 2);
        EXPECT_EQ(sim->reg(2550), 61);

        sim->refuseWrites(2550);
        overVolt->setValue(62);
        basic->findChild<QPushButton *>("TAB1_SEND_3")->click();
        EXPECT_TRUE(SpinUntil([] {
            return CurrentRowMark(1, 2) == "Refused by the controller (illegal data value)";
        })) << CurrentRowMark(1, 2);
        // Read again: the field shows what the controller holds.
        EXPECT_TRUE(SpinUntil([&] { return overVolt->value() == 61; }, 5000)) << overVolt->value();
        SaveScreenshot(PanelWidget(panel_set), "row_marks_basic");
    });
}

// A fault raised and cleared from the simulator's console leaves its trace: both moments
// in TOOLS -> "Fault history...", which the status bar's fault part opens too.
TEST_F(ToolsTest, FaultHistoryKeepsWhatCameAndWent) {
    runConnected([this] {
        ASSERT_TRUE(waitForReadings());
        sim->setReg(2762, 0x0002); // overVolt
        EXPECT_TRUE(SpinUntil([] { return status().faults == "1 fault: overVolt"; }));
        sim->setReg(2762, 0);
        EXPECT_TRUE(SpinUntil([] { return status().faults == "no faults"; }));
        QTest::mouseClick(FindIn<QWidget>(panelMain, "STATUS_FAULTS"), Qt::LeftButton);
        QWidget *window = toolWindow("FAULT_HISTORY");
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        auto *events = window->findChild<QTableWidget *>("FAULT_EVENTS");
        // The status bar reads the fault words as they are stored; the history follows the
        // journal on the next tick of the window, a quarter of a second later at most.
        ASSERT_TRUE(SpinUntil([&] { return events->rowCount() == 2; })) << events->rowCount();
        EXPECT_EQ(events->item(0, 1)->text(), "cleared");
        EXPECT_EQ(events->item(1, 1)->text(), "set");
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(events->item(row, 2)->text(), "overVolt");
            EXPECT_TRUE(QTime::fromString(events->item(row, 0)->text(), "HH:mm:ss.zzz").isValid());
        }
        EXPECT_LE(QTime::fromString(events->item(1, 0)->text(), "HH:mm:ss.zzz"),
                  QTime::fromString(events->item(0, 0)->text(), "HH:mm:ss.zzz"));
        auto *counts = window->findChild<QTableWidget *>("FAULT_COUNTS");
        ASSERT_EQ(counts->rowCount(), 1);
        EXPECT_EQ(counts->item(0, 1)->text(), "1");
        SaveScreenshot(window, "fault_history");
        window->findChild<QCheckBox *>("FAULT_ACTIVE_ONLY")->setChecked(true);
        EXPECT_EQ(events->rowCount(), 0); // overVolt is not active now
    });
}

// The adapter is pulled while polling and plugged in again: the loss is told once, the
// port comes back without a click, polling resumes and the six tables are read again.
// The real message box is modal, so the steps run on a timer, inside its event loop too.
TEST_F(ToolsTest, ReconnectsAfterAReplug) {
    SetPopupHandler(nullptr); // the real message box, as the technician sees it
    enum { Connecting, Unplugged, Replugged, Done } phase = Connecting;
    QElapsedTimer replugged, overall;
    long long repluggedAtMs = 0;
    bool popupSeen = false;
    size_t before = 0;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        std::string link = status().link;
        if (overall.elapsed() > 40000) { // a hang ends the test anyway
            phase = Done;
            QuitUserInterface(0);
        } else if (phase == Connecting && link.find(" readings/s") != std::string::npos) {
            sim->unplug();
            phase = Unplugged;
        } else if (phase == Unplugged) {
            popupSeen = popupSeen || QApplication::activeModalWidget() != nullptr;
            if (popupSeen && link == "Port lost — waiting for the adapter to return") {
                shoot("status_port_lost");
                before = sim->requests().size();
                replugged.start();
                repluggedAtMs = MonotonicClockMs();
                sim->replug();
                phase = Replugged;
            }
        } else if (phase == Replugged && link.find(" readings/s") != std::string::npos) {
            std::printf("port open again %lld ms after the replug, live readings again after "
                        "%lld ms (the six tables are read first)\n",
                        JournalCountersNow().openedMs - repluggedAtMs,
                        static_cast<long long>(replugged.elapsed()));
            shoot("status_reconnected");
            phase = Done;
            clickQuit();
        }
    });
    overall.start();
    steps.start(50);
    int status = runProgram([] {}, true);
    steps.stop();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(popupSeen); // the loss was told
    ASSERT_EQ(phase, Done);
    EXPECT_LT(overall.elapsed(), 40000);
    std::vector<int> reads;
    auto log = sim->requests();
    for (size_t i = before; i < log.size(); ++i)
        if (log[i].function == 3 && log[i].answered && log[i].address != 2748)
            reads.push_back(log[i].address);
    EXPECT_EQ(reads, (std::vector<int>{2548, 2568, 2588, 2608, 2628, 2648}));
    EXPECT_EQ(JournalCountersNow().portsLost, 1u);
}

// Nothing on screen comes from the communication thread: its lamps are shown by the UI
// thread, and the popup that tells of the lost adapter is raised for the UI thread to
// show, the communication thread waiting meanwhile in a state of its own.
TEST_F(ToolsTest, NothingOnScreenFromTheCommunicationThread) {
    struct Call {
        std::string what;
        bool uiThread;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    WatchUserInterfaceCalls([&](const char *call, int panel, int control) {
        bool lamp = panel == panelMain &&
                    (control == PanelMain::LED_TRANSMIT || control == PanelMain::LED_RECIEVE);
        if (std::string(call) == "control" && !lamp)
            return; // the refresh thread draws the readings, as the system has it
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({lamp ? "lamp" : call, IsUserInterfaceThread()});
    });
    Link::State whileShown = Link::State::Idle;
    SetPopupHandler([&](const std::string &, const std::string &) {
        whileShown = TheLink().state();
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({"shown", IsUserInterfaceThread()});
    });
    runConnected([&] {
        ASSERT_TRUE(waitForReadings());
        sim->unplug();
        ASSERT_TRUE(SpinUntil([&] { return whileShown != Link::State::Idle; }, 10000));
    });
    WatchUserInterfaceCalls(nullptr);
    EXPECT_EQ(whileShown, Link::State::Reporting);
    int lamps = 0, shown = 0, raised = 0;
    for (const Call &c : calls) {
        lamps += c.what == "lamp";
        shown += c.what == "shown";
        raised += c.what == "ShowPopupLater";
        if (c.what == "lamp" || c.what == "shown" || c.what == "MessagePopup") {
            EXPECT_TRUE(c.uiThread) << c.what << " off the UI thread";
        }
    }
    EXPECT_GT(lamps, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(raised, 1); // the link's report: queued, not shown, by its thread
}

// A page not read since the opening says why, and how to ask again.
TEST(PageBanner, SaysWhyAPageWasNotRead) {
    struct Case {
        ReadLoss lost;
        long long openedMs;
        std::string text;
    };
    const std::string again = " — choose another tab, then this one, to read it again";
    const Case cases[] = {
        {{}, 1000, NOT_READ_YET},
        {{500, "no answer"}, 1000, NOT_READ_YET}, // lost before this opening
        {{1500, "no answer"}, 1000, "not read: no answer" + again},
        {{1500, "not read: no answer after 3 tries"},
         1000,
         "not read: no answer after 3 tries" + again},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PageBannerText(c.lost, c.openedMs), c.text);
}

} // namespace
