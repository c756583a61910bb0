// The whole program on the real Qt view, connected to the simulator as --demo does.
#include "app/mainwin.h"
#include "engine/ems.h"
#include "gui_support.h"
#include "journal/link_journal.h"
#include "modbus/modbus.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "serial/link.h"
#include "sim/simulator.h"
#include "ui/panels.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class DemoTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        qensim::Options options;
        options.lineTiming = true;
        options.link = "/tmp/qentool-gui-" + std::to_string(getpid()) + "-tty";
        sim = std::make_unique<qensim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        AddSerialDevice(sim->devicePath());
    }
    void TearDown() override {
        ProgramTest::TearDown();
        sim->stop();
    }
    // Connects at start, as --demo does.
    int runDemo(std::function<void()> script) { return runProgram(script, true); }
    static int lit(int led) {
        int value = 0;
        GetCtrlVal(panelMain, led, &value);
        return value;
    }
    std::unique_ptr<qensim::Simulator> sim;
};

TEST_F(DemoTest, ConnectsAtStartAndTheLampsBlink) {
    int status = runDemo([this] {
        EXPECT_TRUE(SpinUntil([] { return TheLink().hci_commnication_enable_3421() == 1; }, 8000));
        EXPECT_FALSE(PanelWidget(child)->isVisible());
        // The receive lamp blinks while the live data comes in; so does the transmit lamp.
        std::string rx, tx;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 4000) {
            QTest::qWait(50);
            rx += lit(PanelMain::LED_RECIEVE) ? '*' : '.';
            tx += lit(PanelMain::LED_TRANSMIT) ? '*' : '.';
        }
        EXPECT_NE(rx.find('*'), std::string::npos) << rx;
        EXPECT_NE(rx.find('.'), std::string::npos) << rx;
        EXPECT_NE(tx.find('*'), std::string::npos) << tx;
        EXPECT_TRUE(popups.empty()) << popups.front();
        clickQuit();
    });
    EXPECT_EQ(status, 0);
}

// End to end with the simulator: live values in engineering units, a page read in volts,
// a parameter write, a fault lit within a second, the password every 10 s.
TEST_F(DemoTest, LiveDataPageReadWriteFaultAndKeepAlive) {
    sim->freezeLiveData(true);
    sim->setReg(2749, 2621); // 47.99 V
    sim->setReg(2757, 345);  // rpm
    sim->setReg(2759, 9830); // 1.50 V throttle
    sim->setReg(2748, 24);
    int status = runDemo([this] {
        auto text = [](int panel, const char *name) {
            auto *box = FindIn<QDoubleSpinBox>(panel, name);
            return box ? box->text() : QString();
        };
        EXPECT_TRUE(
            SpinUntil([&] { return text(panelMain, "NUMERIC_QUERY_1") == "47.99"; }, 10000));
        JournalEntry opened; // the port is open by now; the keep-alive is timed from here
        EXPECT_TRUE(JournalLatest(JournalEvent::PortOpened, &opened));
        EXPECT_EQ(text(panelMain, "NUMERIC_QUERY_9"), "345.00");
        EXPECT_EQ(text(panelMain, "NUMERIC_QUERY_11"), "1.50");
        EXPECT_EQ(FindIn<QLineEdit>(panelMain, "RING_QUERY_0")->text(),
                  "24:system runing(flux weaken disable)");

        // "THROTTLE" to the front: its table is read and shown in volts.
        parameterSet(0, 0, nullptr, 0);
        long long before = sim->requests().size();
        FindIn<QTabWidget>(panel_set, "TAB")->setCurrentIndex(3);
        EXPECT_TRUE(SpinUntil([&] {
            auto log = sim->requests();
            for (size_t i = before; i < log.size(); ++i)
                if (log[i].function == 3 && log[i].address == 2608)
                    return true;
            return false;
        }));
        QWidget *throttle = PanelWidget(panel_set_tab[3]);
        EXPECT_TRUE(SpinUntil([&] {
            return throttle->findChild<QDoubleSpinBox *>("TAB4_NUMERIC_SET_1")->text() == "1.10";
        }));
        EXPECT_EQ(throttle->findChild<QDoubleSpinBox *>("TAB4_NUMERIC_SET_2")->text(), "3.60");

        // 3 V on "Throttle max volt", then "OK".
        auto *maxVolt = throttle->findChild<QDoubleSpinBox *>("TAB4_NUMERIC_SET_2");
        maxVolt->selectAll();
        QTest::keyClicks(maxVolt, "3");
        QTest::mouseClick(throttle->findChild<QPushButton *>("TAB4_SEND_2"), Qt::LeftButton);
        EXPECT_TRUE(SpinUntil([&] { return sim->reg(2609) == 19660; }));
        SaveScreenshot(PanelWidget(panel_set), "demo_throttle_page");

        // A fault bit set in the controller turns its row red about a second later: the
        // next live poll (every ~0.5 s), its 200 ms frame end, then the next 200 ms drawing
        // pass. The bound leaves room for a loaded machine.
        auto *faults = FindIn<QTableWidget>(panelMain, "TABLE_1");
        EXPECT_TRUE(
            SpinUntil([&] { return faults->item(1, 0)->foreground().color() == Qt::black; }));
        QElapsedTimer lit;
        lit.start();
        sim->setReg(2762, 0x0010); // "mtOverTemp"
        EXPECT_TRUE(
            SpinUntil([&] { return faults->item(4, 0)->foreground().color() == Qt::red; }, 1500));
        std::printf("fault row lit %lld ms after the controller raised it\n",
                    static_cast<long long>(lit.elapsed()));
        SaveScreenshot(PanelWidget(panelMain), "demo_main_window");

        // The keep-alive writes the password again 10 s after the opening. Its timer starts
        // at the opening; the opening's own password waits for the line to settle, longer on
        // a loaded machine, so the second is timed from the opening, not from the first.
        auto passwords = [&] {
            std::vector<long long> at;
            for (const auto &r : sim->requests())
                if (r.function == 6 && r.address == 5185)
                    at.push_back(r.atMs);
            return at;
        };
        EXPECT_TRUE(SpinUntil([&] { return passwords().size() >= 2; }, 12000));
        std::vector<long long> at = passwords();
        if (at.size() >= 2) {
            std::printf("password at %lld ms and again at %lld ms after the opening\n",
                        at[0] - opened.timeMs, at[1] - opened.timeMs);
            // Never early (the clocks are read to the millisecond on either side).
            EXPECT_GT(at[1] - opened.timeMs, 9990);
            EXPECT_LT(at[1] - opened.timeMs, 11000);
            EXPECT_LT(at[0] - opened.timeMs, at[1] - opened.timeMs - 5000);
        }
        EXPECT_TRUE(popups.empty()) << (popups.empty() ? "" : popups.front());
        clickQuit();
    });
    EXPECT_EQ(status, 0);
}

// The window's close button while the communication thread's popup is on screen: the
// program ends at once with status 0, and no popup waits for a click meanwhile.
TEST_F(DemoTest, WindowCloseWhileAWorkersPopupIsUp) {
    SetPopupHandler(nullptr); // the real message box
    bool unplugged = false, popupSeen = false;
    QElapsedTimer sinceClose;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!unplugged && sim->repliesSent() >= 3) {
            sim->unplug(); // the cable is pulled while polling
            unplugged = true;
        }
        auto *box = qobject_cast<QWidget *>(QApplication::activeModalWidget());
        if (box && box->objectName() == "MessagePopup" && !sinceClose.isValid()) {
            popupSeen = true;
            sinceClose.start();
            PanelWidget(panelMain)->close();
        }
    });
    watcher.start(20);
    QTimer::singleShot(20000, [] { QuitUserInterface(0); }); // a hang ends the test anyway
    int status = runDemo([] {});
    long long took = sinceClose.isValid() ? sinceClose.elapsed() : -1;
    EXPECT_TRUE(popupSeen);
    EXPECT_EQ(status, 0);
    EXPECT_GE(took, 0);
    EXPECT_LT(took, 5000);
    std::printf("ended %lld ms after the close with the popup up\n", took);
}

} // namespace
