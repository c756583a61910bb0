// The desktop conventions around the panels: tool windows of the main window, placed on
// the screen beside it, remembered between runs; Enter, Esc, Tab and the shared "OK"
// letter; the port that opened last time offered first.
#include "gui_support.h"
#include "platform/placement.h"
#include "serial/sample5.h"
#include "sim/simulator.h"
#include "tools/desktop/desktop_tools.h"
#include "tools/link/port_memory.h"

#include <QDoubleSpinBox>
#include <QSettings>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

using platform::qt::PlaceBeside;
using DesktopTest = ProgramTest;

TEST(WindowPlacement, BesideTheMainWindowElseOverItNeverPastTheScreen) {
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        const char *name;
        QRect main;
        QSize size;
        std::vector<QRect> others;
        QRect expected;
    };
    const Case cases[] = {
        {"room on the right", QRect(0, 0, 700, 600), QSize(500, 500), {}, QRect(700, 0, 500, 500)},
        {"room on the left only",
         QRect(600, 100, 600, 600),
         QSize(500, 500),
         {},
         QRect(100, 100, 500, 500)},
        {"beside, slid up from the bottom edge",
         QRect(0, 700, 700, 300),
         QSize(500, 500),
         {},
         QRect(700, 524, 500, 500)},
        {"no room beside: below",
         QRect(200, 0, 861, 500),
         QSize(524, 500),
         {},
         QRect(200, 500, 524, 500)},
        {"no room anywhere: over the part of it that it hides least",
         QRect(207, 0, 861, 608),
         QSize(524, 536),
         {},
         QRect(207, 488, 524, 536)},
        {"and the next where it hides least of both",
         QRect(207, 0, 861, 608),
         QSize(383, 403),
         {QRect(207, 488, 524, 536)},
         QRect(897, 0, 383, 403)},
        {"larger than the screen: shrunk to it",
         QRect(0, 0, 600, 400),
         QSize(1500, 1300),
         {},
         screen},
        {"no main window: in the middle", QRect(), QSize(400, 200), {}, QRect(439, 411, 400, 200)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QRect placed = PlaceBeside(screen, c.main, c.size, c.others);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(screen.contains(placed));
    }
    // Below the main window's menu bar, and clear of its buttons (QUIT), even where that
    // hides more of it.
    QRect belowMenu(0, 263, 1280, 761);
    QRect quit(975, 737, 80, 26);
    EXPECT_EQ(PlaceBeside(belowMenu, QRect(207, 223, 861, 608), QSize(524, 536), {}, {quit}),
              QRect(0, 263, 524, 536));
}

TEST_F(DesktopTest, PanelsAreToolWindowsOfTheMainWindowAndComeBackWhereTheyWere) {
    runProgram([] {
        QWidget *main = PanelWidget(panelMain);
        ChooseMenu("MENU_SET");
        ChooseMenu("MENU_DEBUG");
        ChooseMenu("MENU_COMCONFIGURE");
        for (int panel : {panel_set, panel_debug, child}) {
            QWidget *window = PanelWidget(panel);
            SCOPED_TRACE(window->objectName().toStdString());
            EXPECT_EQ(window->windowType(), Qt::Tool); // kept above the main window
            EXPECT_EQ(window->parentWidget(), main);
            ASSERT_NE(window->windowHandle(), nullptr);
            EXPECT_EQ(window->windowHandle()->transientParent(), main->windowHandle());
        }
        PanelWidget(panel_set)->move(100, 120);
        ChooseMenu("MENU_SET"); // hidden: its place is kept
        clickQuit();
    });
    runProgram([] {
        ChooseMenu("MENU_SET");
        EXPECT_EQ(PanelWidget(panel_set)->pos(), QPoint(100, 120));
        clickQuit();
    });
}

TEST_F(DesktopTest, KeyboardPressesWalksTheRowsAndCloses) {
    int status = runProgram([] {
        EXPECT_TRUE(WaitForParameterRefresh());
        ChooseMenu("MENU_SET");
        QWidget *page = PanelWidget(panel_set_tab[0]);
        auto *lackVolt = page->findChild<QDoubleSpinBox *>("TAB1_NUMERIC_SET_2");
        auto *lackVoltOk = page->findChild<QPushButton *>("TAB1_SEND_2");

        // Tab walks the rows top to bottom, each row's value, then its "OK".
        std::vector<QWidget *> stops;
        for (QWidget *w = lackVolt; stops.size() < 12; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w != page &&
                !w->focusProxy()) // (a number box's own line edit is the box)
                stops.push_back(w);
        for (size_t i = 1; i < stops.size(); ++i) {
            QPoint a = stops[i - 1]->mapTo(page, QPoint()), b = stops[i]->mapTo(page, QPoint());
            bool sameRow = std::abs(a.y() - b.y()) < stops[i]->height() / 2;
            EXPECT_TRUE(sameRow ? b.x() > a.x() : b.y() > a.y())
                << stops[i - 1]->objectName().toStdString() << " then "
                << stops[i]->objectName().toStdString();
        }
        EXPECT_EQ(stops[1], lackVoltOk);

        // Enter on a focused "OK" presses it.
        dataItem1[1].writeFlag = 0;
        lackVolt->setValue(41);
        QTest::keyClick(lackVoltOk, Qt::Key_Return);
        EXPECT_TRUE(SpinUntil([] { return dataItem1[1].writeFlag == 1; }));
        EXPECT_EQ(dataItem1[1].value, 41);

        // Alt+O, which every row's "OK" carries, presses the row that has the focus.
        auto *overVolt = page->findChild<QDoubleSpinBox *>("TAB1_NUMERIC_SET_3");
        PanelWidget(panel_set)->activateWindow();
        QApplication::setActiveWindow(PanelWidget(panel_set));
        overVolt->setFocus();
        overVolt->setValue(63);
        dataItem1[2].writeFlag = 0;
        QTest::keyClick(overVolt, Qt::Key_O, Qt::AltModifier);
        EXPECT_TRUE(SpinUntil([] { return dataItem1[2].writeFlag == 1; }));
        EXPECT_EQ(dataItem1[2].value, 63);
        EXPECT_EQ(dataItem1[1].value, 41); // no other row's

        // Esc closes "COM CONFIGURE" as its "Quit" does.
        ChooseMenu("MENU_COMCONFIGURE");
        QApplication::setActiveWindow(PanelWidget(child));
        QTest::keyClick(PanelWidget(child), Qt::Key_Escape);
        EXPECT_TRUE(SpinUntil([] { return !PanelWidget(child)->isVisible(); }));
        EXPECT_EQ(comConfigure_flag, 0);

        // The specified shortcut of QUIT still ends the program.
        QApplication::setActiveWindow(PanelWidget(panelMain));
        QTest::keyClick(PanelWidget(panelMain), Qt::Key_Q, Qt::AltModifier);
    });
    EXPECT_EQ(status, 0);
}

// The port that opened last time is chosen at start when it is there, so --connect (or
// one "Configure") opens it; a port named on the command line wins.
class RememberedPortTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        qensim::Options options;
        options.link = "/tmp/qentool-remembered-" + std::to_string(getpid()) + "-tty";
        sim = std::make_unique<qensim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        AddSerialDevice("/dev/null"); // first in the list: not a serial port
        AddSerialDevice(sim->devicePath());
    }
    void TearDown() override {
        ProgramTest::TearDown();
        sim->stop();
    }
    std::unique_ptr<qensim::Simulator> sim;
};

TEST_F(RememberedPortTest, TheLastOpenedPortIsChosenAtStartUnlessOneWasNamed) {
    RememberPort(sim->devicePath());
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "a port named on the command line" : "none named");
        ToolsOptions options;
        options.portsNamed = named;
        DesktopTools tools(options);
        extensions = &tools;
        runProgram([named] {
            int chosen = 0;
            GetCtrlVal(child, PanelCom::COMSELECT, &chosen);
            EXPECT_EQ(chosen, named ? 1 : 2);
            clickQuit();
        });
    }
    // Opened through the panel, the port is remembered.
    RememberPort("");
    DesktopTools tools({});
    extensions = &tools;
    runProgram([this, &tools] {
        SetCtrlVal(child, PanelCom::COMSELECT, 2);
        FireCtrlEvent(child, PanelCom::CONFIGURE, EVENT_COMMIT);
        EXPECT_TRUE(SpinUntil([this, &tools] {
            tools.tick();
            return RememberedPort() == sim->devicePath();
        }));
        clickQuit();
    });
    extensions = nullptr;
}

} // namespace
