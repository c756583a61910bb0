// The operator's end-of-line window, with the keyboard alone: the plan chosen (Alt+P),
// a serial number typed and Enter, the steps and a large PASS; Enter for the next unit,
// Esc in the middle of a run: ABORTED, and the simulator back in its safe state. Both
// runs then in the results window, with the yield and a measurement's histogram.
#include "gui/tools_fixture.h"
#include "tools/desktop/end_of_line_window.h"
#include "tools/testplan/results_query.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

namespace {

class EndOfLineTest : public ToolsTest {
  protected:
    bool safe() const {
        for (int address : {2650, 2651, 2652, 2656, 2657, 2659, 2660, 2661, 2658, 2662})
            if (sim->reg(address) != 0)
                return false;
        return true;
    }
};

TEST_F(EndOfLineTest, AUnitTestedFromTheKeyboard) {
    chosen[FilePurpose::TestPlan] = std::string(PLANS_DIR) + "/bench_check.json";
    runConnected([this] {
        ASSERT_TRUE(waitForReadings());
        choose("TOOLS_END_OF_LINE");
        QWidget *window = toolWindow("END_OF_LINE");
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        QApplication::setActiveWindow(window);
        auto *verdict = window->findChild<QLabel *>("EOL_VERDICT");
        auto *serial = window->findChild<QLineEdit *>("EOL_SERIAL");
        auto *plan = window->findChild<QLabel *>("EOL_PLAN");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        ASSERT_TRUE(SpinUntil([&] { return plan->text().contains("bench check"); }))
            << plan->text().toStdString();
        serial->setFocus();
        QTest::keyClicks(serial, "SN-100");
        QTest::keyClick(serial, Qt::Key_Return);
        ASSERT_TRUE(SpinUntil([&] { return verdict->text() == "PASS"; }, 20000))
            << verdict->text().toStdString();
        auto *steps = window->findChild<QTableWidget *>("EOL_STEPS");
        EXPECT_EQ(steps->item(1, 3)->text(), "pass");
        EXPECT_TRUE(steps->item(1, 1)->text().endsWith(" V"));
        EXPECT_TRUE(safe());
        SaveScreenshot(window, "end_of_line_pass");

        // Enter: the next unit; Esc while it runs aborts, and the unit is made safe.
        QTest::keyClick(serial, Qt::Key_Return);
        EXPECT_TRUE(serial->text().isEmpty());
        QTest::keyClicks(serial, "SN-101");
        QTest::keyClick(serial, Qt::Key_Return);
        ASSERT_TRUE(SpinUntil([&] { return sim->reg(2650) == 1; }, 20000)); // in test mode
        QTest::keyClick(serial, Qt::Key_Escape);
        ASSERT_TRUE(SpinUntil([&] { return verdict->text().startsWith("ABORTED"); }, 10000))
            << verdict->text().toStdString();
        EXPECT_EQ(verdict->text(), "ABORTED");
        EXPECT_TRUE(safe());
        EXPECT_TRUE(window->isVisible()); // Esc aborted the run, not closed the window
        SaveScreenshot(window, "end_of_line_aborted");

        // Both runs in TOOLS -> "Test results…": SN-100 passed first time, SN-101 not.
        choose("TOOLS_TEST_RESULTS");
        QWidget *results = toolWindow("TEST_RESULTS");
        ASSERT_NE(results, nullptr);
        auto *runs = results->findChild<QTableWidget *>("RESULTS_RUNS");
        ASSERT_EQ(runs->rowCount(), 2);
        EXPECT_EQ(runs->item(0, 1)->text(), "SN-101"); // newest first
        EXPECT_EQ(runs->item(0, 6)->text(), "ABORTED");
        auto *yield = results->findChild<QTableWidget *>("RESULTS_YIELD");
        ASSERT_EQ(yield->rowCount(), 1);
        EXPECT_EQ(yield->item(0, 4)->text(), "50.0 %");
        auto *measurements = results->findChild<QListWidget *>("RESULTS_MEASUREMENTS");
        EXPECT_TRUE(measurements->item(0)->text().startsWith("bench check — Battery voltage"));
        EXPECT_TRUE(results->findChild<QLabel *>("RESULTS_CPK")->text().contains("values, mean"));
        SaveScreenshot(results, "test_results");
    });
}

// QUIT in the middle of a run stops the link at once (as the system's QUIT does): the run
// is kept all the same, as a unit that may be left in test mode.
TEST_F(EndOfLineTest, QuitDuringARunKeepsItAsLeftInTestMode) {
    chosen[FilePurpose::TestPlan] = std::string(PLANS_DIR) + "/bench_check.json";
    runConnected([this] {
        ASSERT_TRUE(waitForReadings());
        choose("TOOLS_END_OF_LINE");
        auto *window = static_cast<EndOfLineWindow *>(toolWindow("END_OF_LINE"));
        ASSERT_TRUE(window->loadPlan(chosen[FilePurpose::TestPlan]));
        window->findChild<QLineEdit *>("EOL_SERIAL")->setText("SN-102");
        ASSERT_TRUE(window->start());
        ASSERT_TRUE(SpinUntil([&] { return sim->reg(2650) == 1; }, 20000));
    }); // then QUIT
    ResultsStore store;
    ResultsLocation where;
    std::string why;
    ASSERT_TRUE(ParseResultsLocation("", &where, &why));
    ASSERT_TRUE(store.open(where, &why)) << why;
    std::vector<RunRow> runs = FindRuns(store, {"SN-102", "", "", "", ""}, 10, &why);
    ASSERT_EQ(runs.size(), 1u) << why;
    EXPECT_EQ(runs[0].verdict, "ABORTED — UNIT LEFT IN TEST MODE");
}

// The adapter pulled in the middle of a run: the run is aborted, and once the adapter is
// back (the window's reconnect opens it) the unit is put in its safe state, said so.
TEST_F(EndOfLineTest, APulledAdapterIsMadeSafeWhenItReturns) {
    runConnected([this] {
        ASSERT_TRUE(waitForReadings());
        choose("TOOLS_END_OF_LINE");
        auto *window = static_cast<EndOfLineWindow *>(toolWindow("END_OF_LINE"));
        ASSERT_TRUE(window->loadPlan(std::string(PLANS_DIR) + "/end_of_line.json"));
        window->findChild<QLineEdit *>("EOL_SERIAL")->setText("SN-103");
        ASSERT_TRUE(window->start());
        ASSERT_TRUE(SpinUntil([&] { return sim->reg(2650) == 1; }, 20000));
        sim->unplug();
        ASSERT_TRUE(SpinUntil(
            [&] {
                return window->findChild<QLabel *>("EOL_STATUS")
                    ->text()
                    .startsWith("The port was lost");
            },
            10000));
        EXPECT_EQ(sim->reg(2650), 1);
        sim->replug();
        auto *verdict = window->findChild<QLabel *>("EOL_VERDICT");
        ASSERT_TRUE(SpinUntil([&] { return verdict->text().startsWith("ABORTED"); }, 20000))
            << verdict->text().toStdString();
        EXPECT_EQ(verdict->text(), "ABORTED");
        EXPECT_TRUE(window->findChild<QLabel *>("EOL_STATUS")
                        ->text()
                        .startsWith("port back: safe state verified"))
            << window->findChild<QLabel *>("EOL_STATUS")->text().toStdString();
        EXPECT_TRUE(safe());
    });
}

} // namespace
