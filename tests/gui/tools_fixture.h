// The whole program with its tools, on the Qt view, against the simulator.
#pragma once

#include "gui_support.h"
#include "journal/link_journal.h"
#include "protocol/frame_view.h"
#include "registers/dataitem.h"
#include "sim/simulator.h"
#include "tools/desktop/desktop_tools.h"
#include "tools/desktop/file_chooser.h"

#include <QAction>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <unistd.h>

class ToolsTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        qensim::Options options;
        options.lineTiming = true;
        options.link = "/tmp/qentool-tools-" + std::to_string(getpid()) + "-tty";
        sim = std::make_unique<qensim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        AddSerialDevice(sim->devicePath());
        desktop = std::make_unique<DesktopTools>(ToolsOptions{});
        extensions = desktop.get();
        tools = desktop.get();
        // The file dialogs answer with what the test chose.
        SetFileChooser([this](FilePurpose purpose) { return chosen[purpose]; });
    }
    void TearDown() override {
        SetFileChooser(nullptr);
        ProgramTest::TearDown();
        tools = nullptr;
        sim->stop();
    }
    static ToolsView status() {
        tools->tick();
        return tools->view();
    }
    static bool waitForLink(const std::string &prefix, int timeoutMs = 10000) {
        return SpinUntil([&] { return status().link.rfind(prefix, 0) == 0; }, timeoutMs);
    }
    // Live readings coming in (not only the parameter tables being read).
    static bool waitForReadings(int timeoutMs = 15000) {
        return SpinUntil([] { return status().link.find(" readings/s") != std::string::npos; },
                         timeoutMs);
    }
    static bool greyed(const char *name) {
        return FindIn<QWidget>(panelMain, name)->findChild<QWidget *>("STALE_VEIL") != nullptr;
    }
    static bool bannerShown(int page) {
        auto *banner = PanelWidget(page)->findChild<QLabel *>("NOT_READ_BANNER");
        return banner && !banner->isHidden();
    }
    void shoot(const char *name) { SaveScreenshot(PanelWidget(panelMain), name); }
    // Runs the program connected at start, script() once it is up, then QUIT, also when
    // script() stops at a failed ASSERT.
    void runConnected(const std::function<void()> &script) {
        runProgram(
            [script] {
                script();
                clickQuit();
            },
            true);
    }
    // A TOOLS menu entry chosen by its object name.
    static void choose(const char *entry) {
        QAction *action = PanelWidget(panelMain)->findChild<QAction *>(entry);
        ASSERT_NE(action, nullptr) << entry;
        action->trigger();
    }
    // A tool window by its object name, nullptr if there is none.
    static QWidget *toolWindow(const char *name) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name)
                return w;
        return nullptr;
    }
    // Waits for the link to have sent the standing live read twice since now: a write
    // waiting then would have gone before it (writes go first). Whether none was sent to
    // address meanwhile.
    static bool noWriteGoesTo(int address) {
        uint64_t from = JournalNewestSeq();
        int polls = 0;
        bool written = false;
        bool passed = SpinUntil([&] {
            for (const JournalEntry &e : JournalSince(from)) {
                from = e.seq;
                FrameView frame(e.request.data());
                if (e.event != JournalEvent::Request)
                    continue;
                polls += frame.isRead() && frame.address() == DATAITEM_OR_ADDRESS;
                written = written || (frame.isWrite() && frame.address() == address);
            }
            return polls >= 2;
        });
        return passed && !written;
    }
    // What the mark beside a parameter row's "OK" says now.
    static std::string CurrentRowMark(int table, int record) {
        return tools->rowMark(table, record);
    }
    std::unique_ptr<qensim::Simulator> sim;
    std::map<FilePurpose, std::string> chosen;
    std::unique_ptr<DesktopTools> desktop;
    static inline DesktopTools *tools = nullptr; // the running program's, for static helpers
};
