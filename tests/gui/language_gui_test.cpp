// The panels' language: the DEBUG panel and the main window's one Chinese label in English
// when the environment asks for it, exactly as written otherwise.
#include "gui_support.h"
#include "tools/common/language.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include <cstdlib>

namespace {

struct ShownTexts {
    QString settingsTab, testsTab, vdRow, vqRow, runModeItem, torqueLabel;
};

class LanguageTest : public ProgramTest {
  protected:
    void TearDown() override {
        InstallLanguage(false, nullptr);
        ProgramTest::TearDown();
    }

    // Starts the program with LANG set as given and reads the texts the panels show.
    ShownTexts panelsUnder(const char *lang) {
        setenv("LANG", lang, 1);
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        std::string error;
        EXPECT_TRUE(InstallLanguage(EnglishChosen(RememberedLanguage()), &error)) << error;
        ShownTexts shown;
        runProgram([&shown] {
            ChooseMenu("MENU_DEBUG");
            auto *tabs = PanelWidget(panel_debug)->findChild<QTabWidget *>();
            QWidget *tests = PanelWidget(panel_debug_tab[1]);
            auto label = [](QWidget *root, const char *control) {
                auto *found = root->findChild<QLabel *>(QString(control) + "_LABEL");
                return found ? found->text() : QString("(no label)");
            };
            shown.settingsTab = tabs->tabText(0);
            shown.testsTab = tabs->tabText(1);
            shown.vdRow = label(tests, "NUMERIC_SET_12");
            shown.vqRow = label(tests, "NUMERIC_SET_13");
            shown.runModeItem = tests->findChild<QComboBox *>("RING_4")->itemText(0);
            shown.torqueLabel = label(PanelWidget(panelMain), "NUMERIC_QUERY_4");
            tabs->setCurrentIndex(1);
            SaveScreenshot(PanelWidget(panel_debug), "debug-panel-" + QString(std::getenv("LANG")));
            clickQuit();
        });
        return shown;
    }
};

// An English locale shows the DEBUG panel in English, the two rows the original labels
// alike told apart by their registers; the C locale keeps every text as written.
TEST_F(LanguageTest, EachLocaleShowsItsTexts) {
    const struct {
        const char *lang;
        ShownTexts expected;
    } cases[] = {
        {"en_US.UTF-8",
         {"Settings", "Tests", "Test set-point voltage VD", "Test set-point voltage VQ",
          "HALL test", "Torque command"}},
        {"C", {"设置", "调试", "测试给定电压VD", "测试给定电压VD", "测试HALL", "力矩指令"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang);
        ShownTexts shown = panelsUnder(c.lang);
        EXPECT_EQ(shown.settingsTab, c.expected.settingsTab);
        EXPECT_EQ(shown.testsTab, c.expected.testsTab);
        EXPECT_EQ(shown.vdRow, c.expected.vdRow);
        EXPECT_EQ(shown.vqRow, c.expected.vqRow);
        EXPECT_EQ(shown.runModeItem, c.expected.runModeItem);
        EXPECT_EQ(shown.torqueLabel, c.expected.torqueLabel);
    }
}

TEST_F(LanguageTest, TheRememberedChoiceOutweighsTheEnvironment) {
    RememberLanguage(LanguageChoice::English);
    EXPECT_EQ(panelsUnder("C").testsTab, "Tests");
}

} // namespace
