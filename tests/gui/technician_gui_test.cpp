// What a technician meets first: a write pressed with no controller there is refused, not
// kept for the next one; an unusual value is asked about; the panels tell the link's state
// themselves; keys act in the window that has them; no row is marked before it is edited.
#include "app/mainwin.h"
#include "journal/link_journal.h"
#include "protocol/frame_view.h"
#include "protocol/results.h"
#include "registers/dataitem.h"
#include "serial/link.h"
#include "tools/desktop/question.h"
#include "tools_fixture.h"
#include "ui/panels.h"

#include <QDoubleSpinBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const char *const NO_CONTROLLER = "no controller connected — press OK again once it answers";

class Technician : public ToolsTest {
  protected:
    // Every parameter row that carries a mark, with what it says.
    static std::vector<std::string> anyMarks() {
        std::vector<std::string> marked;
        for (int table = 1; table <= PARAMETER_TABLE_COUNT; ++table)
            for (int record = 0; record < parameterTables[table - 1].count; ++record)
                if (!CurrentRowMark(table, record).empty())
                    marked.push_back(std::to_string(table) + "/" + std::to_string(record) + ": " +
                                     CurrentRowMark(table, record));
        return marked;
    }
};

TEST_F(Technician, NoMarkBeforeTheUserEditsAndNoWriteKeptForTheNextController) {
    runConnected([this] {
        // At start, before and after the first reads, no row says it was edited.
        parameterSet(0, 0, nullptr, 0);
        debug(0, 0, nullptr, 0);
        for (int tick = 0; tick < 4; ++tick)
            status();
        EXPECT_EQ(anyMarks(), std::vector<std::string>{});
        ASSERT_TRUE(waitForReadings());
        EXPECT_EQ(anyMarks(), std::vector<std::string>{});

        // The adapter is pulled: a write pressed now is refused on its row and said.
        sim->unplug();
        ASSERT_TRUE(waitForLink("Port lost"));
        QWidget *basic = PanelWidget(panel_set_tab[0]);
        basic->findChild<QDoubleSpinBox *>("TAB1_NUMERIC_SET_2")->setValue(45);
        basic->findChild<QPushButton *>("TAB1_SEND_2")->click();
        EXPECT_EQ(CurrentRowMark(1, 1), std::string("Not sent: ") + NO_CONTROLLER);
        EXPECT_EQ(status().lastWrite, std::string("Lack volt: not sent, ") + NO_CONTROLLER);
        EXPECT_EQ(dataItem1[1].writeFlag, 0);
        // The panel says it too, the link's state whole beside it.
        auto *line = PanelWidget(panel_set)->findChild<QWidget *>("PANEL_STATUS_LINE");
        ASSERT_NE(line, nullptr);
        auto *link = line->findChild<QLabel *>("PANEL_STATUS_LINK");
        auto *write = line->findChild<QLabel *>("PANEL_STATUS_WRITE");
        EXPECT_TRUE(SpinUntil([&] { return write->accessibleName().contains(NO_CONTROLLER); }));
        EXPECT_TRUE(link->accessibleName().startsWith("Port lost"));
        PanelWidget(panel_set)->resize(360, PanelWidget(panel_set)->height());
        QCoreApplication::processEvents();
        EXPECT_EQ(link->text(), link->accessibleName()) << "the link's state is never cut";
        SaveScreenshot(PanelWidget(panel_set), "panel_status_line");

        // Back: the six tables are read again, and the refused write never goes out.
        uint64_t lost = JournalNewestSeq();
        sim->replug();
        ASSERT_TRUE(waitForReadings(20000));
        int tablesRead = 0;
        for (const JournalEntry &e : JournalSince(lost))
            tablesRead += e.event == JournalEvent::Reply && e.result == UNPACK_READ_STORED &&
                          FrameView(e.request.data()).address() != DATAITEM_OR_ADDRESS;
        EXPECT_GE(tablesRead, 6);
        EXPECT_EQ(sim->writesTo(2549), 0);
    });
}

// A value outside its usual range is asked about once, "No" by default: cancelled, the
// field shows the controller's value again; confirmed, it is written.
TEST_F(Technician, AnUnusualValueIsAskedAboutOnce) {
    std::vector<std::string> asked;
    bool answer = false;
    SetQuestionAnswerer([&](const std::string &text) {
        asked.push_back(text);
        return answer;
    });
    runConnected([&] {
        ASSERT_TRUE(waitForReadings());
        parameterSet(0, 0, nullptr, 0);
        QWidget *basic = PanelWidget(panel_set_tab[0]);
        auto *overVolt = basic->findChild<QDoubleSpinBox *>("TAB1_NUMERIC_SET_3");
        auto *ok = basic->findChild<QPushButton *>("TAB1_SEND_3");
        overVolt->setValue(500);
        ok->click();
        const std::string question = "500 V is outside the usual 20–100 V for Over volt. Write "
                                     "it anyway?";
        EXPECT_EQ(asked, std::vector<std::string>{question});
        EXPECT_EQ(CurrentRowMark(1, 2), "Not sent: cancelled: 500 V is outside the usual 20–100 "
                                        "V for Over volt");
        EXPECT_TRUE(SpinUntil([&] { return overVolt->value() == 60; })) << overVolt->value();
        EXPECT_EQ(sim->writesTo(2550), 0);
        EXPECT_NE(overVolt->toolTip().toStdString().find("Usual: 20–100 V"), std::string::npos)
            << overVolt->toolTip().toStdString();

        answer = true;
        overVolt->setValue(500);
        ok->click();
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_TRUE(SpinUntil([&] { return sim->reg(2550) == 500; }));
        // A usual value goes without a question.
        overVolt->setValue(62);
        ok->click();
        EXPECT_TRUE(SpinUntil([&] { return sim->reg(2550) == 62; }));
        EXPECT_EQ(asked.size(), 2u);
    });
    SetQuestionAnswerer(nullptr);
}

// Esc and a button's letter act in the window that has the focus, not in the one it
// belongs to: Esc in "Find controller" closes it and leaves COM CONFIGURE; Alt+C there
// presses "Configure" (not only moving the focus to it).
TEST_F(Technician, KeysActInTheWindowThatHasThem) {
    runProgram([] {
        ChooseMenu("MENU_COMCONFIGURE");
        QWidget *com = PanelWidget(child);
        ASSERT_TRUE(SpinUntil([&] { return com->isVisible(); }));
        auto *find = com->findChild<QPushButton *>("FIND_CONTROLLER_BUTTON");
        ASSERT_NE(find, nullptr);
        find->click();
        QWidget *finder = toolWindow("FIND_CONTROLLER");
        ASSERT_NE(finder, nullptr);
        ASSERT_TRUE(SpinUntil([&] { return finder->isVisible(); }));
        QApplication::setActiveWindow(finder);
        QTest::keyClick(finder, Qt::Key_Escape);
        EXPECT_FALSE(finder->isVisible());
        EXPECT_TRUE(com->isVisible());

        QApplication::setActiveWindow(com);
        QTest::keyClick(com, Qt::Key_C, Qt::AltModifier);
        EXPECT_TRUE(SpinUntil([] { return TheLink().comConfigure_success_flag() == 1; }));
        clickQuit();
    });
}

} // namespace
