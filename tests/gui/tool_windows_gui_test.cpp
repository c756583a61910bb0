// Every TOOLS window fits the screen it opens on, its buttons within reach, and answers
// Esc; the menus open from the keyboard. Under a real display (xvfb-run with a window
// manager) the whole screen is saved too, for a look at it (build/screenshots/).
#include "app/mainwin.h"
#include "platform/qt_view.h"
#include "tools/desktop/file_chooser.h"
#include "tools/workshop/snapshots.h"
#include "tools_fixture.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using ToolWindows = ToolsTest;

// The whole screen, when there is one to grab.
void shootScreen(const QString &name) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QTest::qWait(300); // the window manager has placed it
    QDir().mkpath(QEN_SCREENSHOT_DIR);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString(QEN_SCREENSHOT_DIR) + "/screen_" +
                                                         name + ".png");
}

// The window and each of its visible buttons lie within the screen's free area.
void expectWithinScreen(QWidget *window, const char *name) {
    SCOPED_TRACE(name);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    QRect room = window->screen()->availableGeometry();
    QRect frame = window->frameGeometry();
    EXPECT_LE(frame.width(), room.width());
    EXPECT_LE(frame.height(), room.height());
    EXPECT_TRUE(room.contains(window->geometry()))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || !button->inherits("QPushButton"))
            continue;
        QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(room.contains(onScreen)) << button->text().toStdString();
    }
}

// F10 and Alt alone reach the menu bar; every TOOLS entry has a letter of its own.
TEST_F(ToolWindows, MenusFromTheKeyboard) {
    runProgram([] {
        QWidget *main = PanelWidget(panelMain);
        auto *bar = MenuBarWidget(panelMain);
        ASSERT_NE(bar, nullptr);
        main->activateWindow();
        QApplication::setActiveWindow(main);
        QTest::keyClick(main, Qt::Key_F10);
        EXPECT_TRUE(SpinUntil([&] { return bar->activeAction() != nullptr; }, 2000));
        QTest::keyClick(bar, Qt::Key_Escape);
        EXPECT_TRUE(SpinUntil([&] { return bar->activeAction() == nullptr; }, 2000));
        QTest::keyPress(main, Qt::Key_Alt);
        QTest::keyRelease(main, Qt::Key_Alt);
        EXPECT_TRUE(SpinUntil([&] { return bar->activeAction() != nullptr; }, 2000));
        QTest::keyClick(bar, Qt::Key_Escape);
        // "Help" opens its menu: the manual, inside the program, and about.
        QAction *help = bar->actions().back();
        EXPECT_EQ(help->text().remove('&'), "Help");
        ASSERT_NE(help->menu(), nullptr);
        QStringList helpEntries;
        for (QAction *a : help->menu()->actions())
            helpEntries << a->text().remove('&');
        EXPECT_EQ(helpEntries, (QStringList{"Manual", "About qentool"}));
        help->menu()->actions().front()->trigger();
        QWidget *manual = toolWindow("MANUAL_WINDOW");
        ASSERT_NE(manual, nullptr);
        EXPECT_TRUE(manual->isVisible());
        auto *text = manual->findChild<QTextBrowser *>("MANUAL_TEXT");
        EXPECT_TRUE(text->toPlainText().contains("Connecting a real controller on Linux"));
        expectWithinScreen(manual, "manual");
        QTest::keyClick(manual, Qt::Key_Escape);
        EXPECT_FALSE(manual->isVisible());
        QMenu *tools = nullptr;
        for (QAction *a : bar->actions())
            if (a->menu() && a != help)
                tools = a->menu();
        ASSERT_NE(tools, nullptr);
        QStringList letters;
        for (QAction *a : tools->actions())
            if (!a->isSeparator()) {
                QString letter = QKeySequence::mnemonic(a->text()).toString();
                EXPECT_FALSE(letter.isEmpty()) << a->text().toStdString();
                EXPECT_FALSE(letters.contains(letter)) << a->text().toStdString();
                letters << letter;
            }
        clickQuit();
    });
}

TEST_F(ToolWindows, FitTheScreenAndCloseOnEsc) {
    QTemporaryDir dir;
    std::string file = dir.filePath("scooter.json").toStdString();
    chosen[FilePurpose::SaveParameters] = file;
    chosen[FilePurpose::OpenParameters] = file;
    runConnected([&] {
        ASSERT_TRUE(waitForReadings());
        // The status bar's parts are whole where there is room for them.
        for (const char *part : {"STATUS_PORT", "STATUS_LINK", "STATUS_FAULTS"}) {
            auto *label = FindIn<QLabel>(panelMain, part);
            EXPECT_EQ(label->text(), label->accessibleName()) << part;
        }
        shootScreen("main_window");
        parameterSet(0, 0, nullptr, 0);
        debug(0, 0, nullptr, 0);
        shootScreen("main");

        choose("TOOLS_SAVE");
        QWidget *parameters = toolWindow("PARAMETER_WINDOW");
        auto *status = parameters->findChild<QLabel *>("PARAMETER_STATUS");
        EXPECT_TRUE(SpinUntil([&] { return status->text().startsWith("Saved"); }, 20000));
        expectWithinScreen(parameters, "saved");
        // One line of result: a window that size, not a page.
        EXPECT_LT(parameters->height(), 300);
        shootScreen("saved");

        for (int address : {2550, 2609, 2651})
            sim->setReg(address, static_cast<uint16_t>(sim->reg(address) + 3));
        choose("TOOLS_RESTORE");
        EXPECT_TRUE(SpinUntil([&] { return status->text().contains("differ"); }, 20000));
        expectWithinScreen(parameters, "restore");
        shootScreen("restore");
        choose("TOOLS_COMPARE"); // after a restore: no wider for it
        EXPECT_TRUE(SpinUntil([&] { return status->text().contains("differ"); }, 20000));
        expectWithinScreen(parameters, "compare");
        QTest::keyClick(parameters, Qt::Key_Escape);
        EXPECT_FALSE(parameters->isVisible());

        for (const auto &[entry, window] : {std::pair{"TOOLS_LINK_STATUS", "LINK_STATUS"},
                                            std::pair{"TOOLS_SNAPSHOTS", "SNAPSHOT_WINDOW"},
                                            std::pair{"TOOLS_PLOTS", "LIVE_PLOTS"},
                                            std::pair{"TOOLS_TRAFFIC", "TRAFFIC_MONITOR"}}) {
            choose(entry);
            QWidget *w = toolWindow(window);
            expectWithinScreen(w, window);
            shootScreen(QString(window).toLower());
            QTest::keyClick(w, Qt::Key_Escape);
            EXPECT_FALSE(w->isVisible()) << window;
        }
    });
}

} // namespace
