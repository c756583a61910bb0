// Helpers for tests on the real Qt view.
#pragma once

#include "app/mainwin.h"
#include "platform/qt_view.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "serial/link.h"
#include "support/headless_system.h"
#include "support/link_test_access.h"
#include "ui/panels.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Where screenshots go (looked at by hand after a run).
inline QString ScreenshotPath(const QString &name) {
    QDir dir(QStringLiteral(QEN_SCREENSHOT_DIR));
    dir.mkpath(".");
    return dir.filePath(name + ".png");
}

inline void SaveScreenshot(QWidget *widget, const QString &name) {
    // Layouts settle on the next pass of the event loop; a picture wants them settled now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget->grab().save(ScreenshotPath(name));
}

template <typename T> T *FindIn(int panel, const char *objectName) {
    QWidget *root = PanelWidget(panel);
    return root ? root->findChild<T *>(QString::fromLatin1(objectName)) : nullptr;
}

#include "registers/dataitem.h"

// A main-window menu entry chosen by its object name.
inline void ChooseMenu(const char *entry) {
    QAction *action =
        FindIn<QMenuBar>(panelMain, "MENUBAR")->findChild<QAction *>(QString::fromLatin1(entry));
    ASSERT_NE(action, nullptr) << entry;
    action->trigger();
}

// Keeps the event loop turning until done() holds or the time is up.
inline bool SpinUntil(const std::function<bool()> &done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(1);
    }
    return true;
}

// Waits until the refresh thread has drawn the start-up picture (every parameter record
// and the main window), so a test's entries are not overwritten by it.
inline bool WaitForParameterRefresh() {
    bool drawn = SpinUntil([] {
        for (const DataTable &table : parameterTables)
            for (int i = 0; i < table.count; ++i)
                if (table.items[i].refreshFlag != 0)
                    return false;
        for (int i = 0; i < DATAITEM_OR_NUM; ++i)
            if ((i < 12 || i > 16) && dataItemOR[i].refreshFlag != 0)
                return false; // the bit words stay flagged
        return true;
    });
    QTest::qWait(100); // the drawing calls reach the widgets
    return drawn;
}

// The whole program on the real Qt view, started afresh by each test.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QSettings("qentool", "qentool").clear(); // nothing remembered from another test
        RegisterUserInterfaceResources();
        RegisterMainwinCallbacks();
        ResetSystemGlobals();
        SetPopupHandler([this](const std::string &title, const std::string &text) {
            popups.push_back(title + "|" + text);
        });
    }
    void TearDown() override {
        SetSerialBackend(nullptr);
        LinkTestAccess::markClosed(TheLink());
        CloseRunTime();
    }
    // Runs the program with script() executed once its event loop is up; its exit status.
    int runProgram(std::function<void()> script, bool connectAtStart = false) {
        QTimer::singleShot(0, qApp, [script] { script(); });
        char name[] = "qentool";
        char *argv[] = {name, nullptr};
        return WinMain(1, argv, connectAtStart, extensions);
    }
    static void clickQuit() {
        QTest::mouseClick(FindIn<QPushButton>(panelMain, "QUITBUTTON"), Qt::LeftButton);
    }
    std::vector<std::string> popups;
    ProgramExtensions *extensions = nullptr; // what the test wires in beside the system
};
