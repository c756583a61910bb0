// Program entry, menus, QUIT and shutdown.
#pragma once

extern int panelSet_display_flag;
extern int panel_debug_display_flag;

// Starts the run-time, builds the panels and the register tables, starts the worker
// threads and runs the event loop. 0 after QUIT; -1 when the run-time or the main window
// cannot be set up. connectAtStart presses "Configure" once the window is up.
int WinMain(int argc, char *argv[], bool connectAtStart = false);

// Start-up steps 2 to 7: the four panels and their pages, handles in the globals.
// -1 when the main window cannot be loaded.
int LoadProgramPanels();

// What sits beside the system (the tools): called on the UI thread once the panels are
// loaded and shown, with the threads running, and once more before the panels go.
struct ProgramExtensions {
    void (*started)() = nullptr;
    void (*stopping)() = nullptr;
};
void SetProgramExtensions(ProgramExtensions extensions);

void comConfigure(int menuBar, int menuItem, void *callbackData, int panel);
void parameterSet(int menuBar, int menuItem, void *callbackData, int panel);
void debug(int menuBar, int menuItem, void *callbackData, int panel);
int QuitCallback(int panel, int control, int event, void *callbackData, int eventData1,
                 int eventData2);

// The callbacks the panel descriptions name, made known to the run-time (before WinMain).
void RegisterMainwinCallbacks();
