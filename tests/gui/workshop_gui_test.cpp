// The workshop through its windows, as a technician uses it on the demo: save the
// parameters, change some in the controller, see them in the comparison, restore them and
// see each verified; record the live data from the menu.
#include "tools/desktop/file_chooser.h"
#include "tools/desktop/question.h"
#include "tools/workshop/snapshots.h"
#include "tools_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class WorkshopWindows : public ToolsTest {
  protected:
    static QWidget *window() { return toolWindow("PARAMETER_WINDOW"); }
    static QString statusText() {
        return window()->findChild<QLabel *>("PARAMETER_STATUS")->text();
    }
    static bool statusStartsWith(const char *text, int timeoutMs = 30000) {
        return SpinUntil([&] { return statusText().startsWith(text); }, timeoutMs);
    }
    QTemporaryDir dir;
};

TEST_F(WorkshopWindows, SaveCompareRestore) {
    std::string file = dir.filePath("scooter.json").toStdString();
    chosen[FilePurpose::SaveParameters] = file;
    chosen[FilePurpose::OpenParameters] = file;
    runProgram(
        [this] {
            EXPECT_TRUE(waitForReadings());
            // The TOOLS menu stands between DEBUG and Help.
            auto *bar = FindIn<QMenuBar>(panelMain, "MENUBAR");
            // Each title keeps its text, and has a letter of its own for Alt.
            QStringList titles, letters;
            for (QAction *a : bar->actions()) {
                titles << QString(a->text()).remove('&');
                letters << QKeySequence::mnemonic(a->text()).toString();
            }
            EXPECT_EQ(titles, (QStringList{"COMMUNICATION", "SET", "DEBUG", "TOOLS", "Help"}));
            EXPECT_EQ(letters, (QStringList{"Alt+C", "Alt+S", "Alt+D", "Alt+T", "Alt+H"}));

            choose("TOOLS_SAVE");
            EXPECT_TRUE(statusStartsWith("Saved 70 parameters to ")) << statusText().toStdString();
            SaveScreenshot(window(), "workshop_saved");

            sim->setReg(2550, 61);    // "Over volt"
            sim->setReg(2609, 20000); // "Throttle max volt"
            sim->setReg(2651, 1);     // "Control mode": a test register
            choose("TOOLS_COMPARE");
            EXPECT_TRUE(statusStartsWith("3 of 70 parameters differ"))
                << statusText().toStdString();
            auto *table = window()->findChild<QTableWidget *>("PARAMETER_TABLE");
            QStringList first;
            for (int row = 0; row < 3; ++row)
                first << table->item(row, 1)->text();
            EXPECT_EQ(first, (QStringList{"2550", "2609", "2651"})); // differences first
            EXPECT_EQ(table->item(0, 5)->text(), "differs");
            EXPECT_EQ(table->item(3, 5)->text(), "equal");
            EXPECT_TRUE(table->isColumnHidden(0)); // nothing to tick in a comparison
            SaveScreenshot(window(), "workshop_compare");

            choose("TOOLS_RESTORE");
            EXPECT_TRUE(statusStartsWith("3 of 70 parameters differ"));
            EXPECT_EQ(table->item(0, 0)->checkState(), Qt::Checked);
            EXPECT_EQ(table->item(1, 0)->checkState(), Qt::Checked);
            EXPECT_EQ(table->item(2, 0)->checkState(), Qt::Unchecked); // the test register
            EXPECT_TRUE(table->item(2, 2)->text().endsWith("(test or command register)"));
            auto *store = window()->findChild<QCheckBox *>("STORE_AFTER_RESTORE");
            EXPECT_FALSE(store->isChecked()); // off unless chosen
            store->setChecked(true);
            window()->findChild<QPushButton *>("RESTORE_BUTTON")->click();
            EXPECT_TRUE(statusStartsWith("Restored 2 of 2 registers", 60000))
                << statusText().toStdString();
            EXPECT_NE(statusText().indexOf("stored"), -1);
            EXPECT_EQ(table->item(0, 5)->text(), "written and verified");
            EXPECT_EQ(table->item(1, 5)->text(), "written and verified");
            EXPECT_EQ(sim->reg(2550), 60);
            EXPECT_EQ(sim->reg(2609), 23592);
            EXPECT_EQ(sim->reg(2651), 1); // left as it was
            EXPECT_EQ(sim->writesTo(2655), 1);
            SaveScreenshot(window(), "workshop_restored");
            clickQuit();
        },
        true);
}

TEST_F(WorkshopWindows, RecordFromTheMenu) {
    chosen[FilePurpose::Recording] = dir.filePath("ride.csv").toStdString();
    runProgram(
        [this] {
            EXPECT_TRUE(waitForReadings());
            choose("TOOLS_RECORD");
            auto *action = PanelWidget(panelMain)->findChild<QAction *>("TOOLS_RECORD");
            EXPECT_EQ(action->text().remove('&'), "Stop recording");
            auto *recording = FindIn<QWidget>(panelMain, "STATUS_RECORDING");
            EXPECT_TRUE(SpinUntil(
                [&] {
                    tools->tick();
                    return recording->accessibleName().startsWith("Recording ride.csv: 3 rows");
                },
                10000))
                << recording->accessibleName().toStdString();
            SaveScreenshot(PanelWidget(panelMain), "workshop_recording");
            choose("TOOLS_RECORD");
            EXPECT_EQ(action->text().remove('&'), "Record live data…");
            // What was recorded, said once it stops.
            EXPECT_TRUE(recording->accessibleName().startsWith("Recorded "))
                << recording->accessibleName().toStdString();
            EXPECT_TRUE(recording->accessibleName().endsWith(" s to ride.csv"))
                << recording->accessibleName().toStdString();
            clickQuit();
        },
        true);
    QFile csv(dir.filePath("ride.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_GE(csv.readAll().count('\n'), 4);
}

// A snapshot is kept once the six tables have been read after connecting, and again
// before a factory restore, which asks first, naming it; TOOLS -> "Snapshots..." lists them
// with how many registers differ from the controller now, and compares one.
TEST_F(WorkshopWindows, SnapshotsKeptAndAFactoryRestoreAsksFirst) {
    std::vector<std::string> asked;
    bool answer = false;
    size_t kept = ListSnapshots().size(); // by tests before, in this process
    SetQuestionAnswerer([&](const std::string &text) {
        asked.push_back(text);
        return answer;
    });
    runProgram(
        [&] {
            EXPECT_TRUE(waitForReadings());
            EXPECT_TRUE(SpinUntil([&] {
                tools->tick();
                return ListSnapshots().size() == kept + 1;
            }));
            EXPECT_EQ(ListSnapshots()[0].differ, 0);
            sim->setReg(2550, 62); // "Over volt": the controller's own changed since

            // "Restore factory settings" on the DEBUG page: kept, asked, cancelled.
            auto *restoreFactory =
                PanelWidget(panel_set_tab[5])->findChild<QPushButton *>("TAB6_SEND_7");
            restoreFactory->click();
            EXPECT_TRUE(SpinUntil([&] { return !asked.empty(); }, 15000));
            ASSERT_EQ(ListSnapshots().size(), kept + 2);
            std::string newest = ListSnapshots()[0].path;
            ASSERT_FALSE(asked.empty());
            EXPECT_NE(asked.back().find(newest), std::string::npos) << asked.back();
            EXPECT_TRUE(SpinUntil([] {
                return status().lastWrite.find("not sent (cancelled)") != std::string::npos;
            })) << status().lastWrite;
            EXPECT_TRUE(noWriteGoesTo(2654));
            EXPECT_EQ(sim->writesTo(2654), 0);

            // Asked again and answered yes: sent, the parameters kept just before.
            answer = true;
            restoreFactory->click();
            EXPECT_TRUE(SpinUntil([&] { return sim->writesTo(2654) == 1; }, 15000));
            EXPECT_EQ(asked.size(), 2u);
            EXPECT_EQ(ListSnapshots().size(), kept + 3);

            choose("TOOLS_SNAPSHOTS");
            QWidget *list = toolWindow("SNAPSHOT_WINDOW");
            ASSERT_NE(list, nullptr);
            auto *table = list->findChild<QTableWidget *>("SNAPSHOT_TABLE");
            EXPECT_EQ(table->rowCount(), static_cast<int>(kept + 3));
            SaveScreenshot(list, "snapshots");
            list->findChild<QPushButton *>("SNAPSHOT_COMPARE")->click();
            EXPECT_TRUE(statusStartsWith("") && window() && window()->isVisible());
            EXPECT_TRUE(SpinUntil([] { return statusText().contains("parameters differ"); }, 15000))
                << statusText().toStdString();
            clickQuit();
        },
        true);
    SetQuestionAnswerer(nullptr);
}

} // namespace
