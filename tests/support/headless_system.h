// One headless run of the system for a test: the run-time without a view, the program's
// panels and callbacks, every global of the system at its start value, the real serial
// backend as the default, and popups collected instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Puts every global of the system back to its start value, as a fresh process has them
// (and as WinMain sets some of them before starting the threads).
void ResetSystemGlobals();

class HeadlessSystem : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh start within one test, for tables of cases.
    void restart();

    // What a control holds, as the tests read it.
    static double number(int panel, int control);
    static int integer(int panel, int control);
    static int timerEnabled(int timer); // a timer of the main window

    std::vector<std::string> popups; // "title|text"
};
