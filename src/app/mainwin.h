// Program entry, menus, QUIT and shutdown.
#pragma once

extern int panelSet_display_flag;
extern int panel_debug_display_flag;

// What sits beside the system (the tools), handed to WinMain by the program's entry point:
// started on the UI thread once the panels are loaded and shown, with the threads running,
// and stopping once more before the panels go.
class ProgramExtensions {
  public:
    virtual ~ProgramExtensions() = default;
    virtual void started() = 0;
    virtual void stopping() = 0;
};

// Starts the run-time, builds the panels and the register tables, starts the worker
// threads and runs the event loop. 0 after QUIT; -1 when the run-time or the main window
// cannot be set up. connectAtStart presses "Configure" once the window is up; extensions,
// if any, are started and stopped with the panels.
int WinMain(int argc, char *argv[], bool connectAtStart = false,
            ProgramExtensions *extensions = nullptr);

// Start-up steps 2 to 7: the four panels and their pages, handles in the globals.
// -1 when the main window cannot be loaded.
int LoadProgramPanels();

void comConfigure(int menuBar, int menuItem, void *callbackData, int panel);
void parameterSet(int menuBar, int menuItem, void *callbackData, int panel);
void debug(int menuBar, int menuItem, void *callbackData, int panel);
int QuitCallback(int panel, int control, int event, void *callbackData, int eventData1,
                 int eventData2);

// The callbacks the panel descriptions name, made known to the run-time (before WinMain).
void RegisterMainwinCallbacks();
