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

TEST_F(LanguageTest, AnEnglishLocaleShowsTheDebugPanelInEnglish) {
    ShownTexts shown = panelsUnder("en_US.UTF-8");
    EXPECT_EQ(shown.settingsTab, "Settings");
    EXPECT_EQ(shown.testsTab, "Tests");
    // The two rows the original labels alike, told apart by their registers.
    EXPECT_EQ(shown.vdRow, "Test set-point voltage VD");
    EXPECT_EQ(shown.vqRow, "Test set-point voltage VQ");
    EXPECT_EQ(shown.runModeItem, "HALL test");
    EXPECT_EQ(shown.torqueLabel, "Torque command");
}

TEST_F(LanguageTest, TheCLocaleKeepsEveryTextAsWritten) {
    ShownTexts shown = panelsUnder("C");
    EXPECT_EQ(shown.settingsTab, "设置");
    EXPECT_EQ(shown.testsTab, "调试");
    EXPECT_EQ(shown.vdRow, "测试给定电压VD");
    EXPECT_EQ(shown.vqRow, "测试给定电压VD");
    EXPECT_EQ(shown.runModeItem, "测试HALL");
    EXPECT_EQ(shown.torqueLabel, "力矩指令");
}

TEST_F(LanguageTest, TheRememberedChoiceOutweighsTheEnvironment) {
    RememberLanguage(LanguageChoice::English);
    EXPECT_EQ(panelsUnder("C").testsTab, "Tests");
}

} // namespace
