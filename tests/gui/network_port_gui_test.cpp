// A controller behind a serial device server, as the technician meets it in the window:
// the server's address typed in on COM CONFIGURE (from the keyboard), the port opened by
// "Configure", fast live data through it; the server switched off for 5 s and on again:
// "Port lost", then back by itself, nothing replayed.
#include "gui/tools_fixture.h"
#include "serial/fast_live_data.h"
#include "support/serial_server.h"
#include "tools/link/port_memory.h"

#include <QElapsedTimer>
#include <QInputDialog>

namespace {

class NetworkPortWindow : public ToolsTest {};

TEST_F(NetworkPortWindow, AddedFromTheKeyboardAndBackByItselfWhenTheServerReturns) {
    SerialServer server(sim->devicePath());
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    long long backAfterMs = -1;
    size_t requestsAtReturn = 0;
    auto script = [&] {
        ChooseMenu("MENU_COMCONFIGURE");
        QWidget *com = PanelWidget(child);
        QApplication::setActiveWindow(com);
        // The address is typed into the dialog Alt+N opens (modal: filled from a timer).
        QTimer typist;
        QObject::connect(&typist, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            typist.stop();
            SaveScreenshot(dialog, "network_port_dialog");
            dialog->setTextValue(QString::fromStdString(server.raw()));
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        typist.start(50);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(SpinUntil([] { return !RememberedNetworkPorts().empty(); }, 5000));
        int chosen = 0;
        GetCtrlVal(child, PanelCom::COMSELECT, &chosen);
        EXPECT_EQ(SerialDeviceForPort(chosen), server.raw());
        EXPECT_EQ(RememberedNetworkPorts().front(), server.raw()); // listed in the next runs
        SaveScreenshot(com, "network_port_chosen");

        SetFastLiveData(true);
        FireCtrlEvent(child, PanelCom::CONFIGURE, EVENT_COMMIT);
        ASSERT_TRUE(waitForReadings());
        EXPECT_NE(status().port.find(server.raw()), std::string::npos) << status().port;

        server.stop();
        ASSERT_TRUE(waitForLink("Port lost — waiting for the server to return", 5000))
            << status().link;
        shoot("network_port_lost");
        SpinUntil([] { return false; }, 5000); // the server stays off for 5 s
        EXPECT_EQ(status().link, "Port lost — waiting for the server to return");

        ASSERT_TRUE(server.start(&error)) << error;
        QElapsedTimer back;
        back.start();
        requestsAtReturn = sim->requests().size();
        ASSERT_TRUE(waitForReadings(10000)) << status().link;
        backAfterMs = back.elapsed();
        shoot("network_port_back");
    };
    runProgram([&] {
        script(); // also when it stops at a failed ASSERT
        SetFastLiveData(false);
        clickQuit();
    });
    std::printf("live readings again %lld ms after the server's return\n", backAfterMs);
    EXPECT_GE(backAfterMs, 0);
    EXPECT_EQ(JournalCountersNow().portsLost, 1u);
    // Nothing replayed: after the return only the password is written, and the six
    // parameter tables are read again before the live readings.
    auto log = sim->requests();
    std::vector<int> reads;
    for (size_t i = requestsAtReturn; i < log.size(); ++i) {
        if (log[i].function == 6)
            EXPECT_EQ(log[i].address, COMMUNICATION_PASSWORD_ADDRESS) << "a write after the return";
        else if (log[i].answered && log[i].address != 2748)
            reads.push_back(log[i].address);
    }
    ASSERT_GE(reads.size(), 6u);
    EXPECT_EQ(std::vector<int>(reads.begin(), reads.begin() + 6),
              (std::vector<int>{2548, 2568, 2588, 2608, 2628, 2648}));
}

} // namespace
