// What an "OK" of the window passes before its value goes, after the system's own check of
// the entry: a controller to send it to (once a port has been open, nothing waits for the
// next one, which may reach another controller), a value within its usual range (asked
// once, default No), and, for "Restore factory settings", a snapshot kept first.
#pragma once

#include "tools/desktop/factory_restore_guard.h"

#include <functional>
#include <string>

class QWidget;

class WriteGuards {
  public:
    // refused(table, record, why) marks the row and says why in the status bar.
    WriteGuards(QWidget *parent, FactoryRestoreGuard *factoryRestore,
                std::function<void(int table, int record, const std::string &why)> refused);
    ~WriteGuards();
    WriteGuards(const WriteGuards &) = delete;
    WriteGuards &operator=(const WriteGuards &) = delete;

  private:
    bool allows(int table, int record, double raw);

    QWidget *parent_;
    FactoryRestoreGuard *factoryRestore_;
    std::function<void(int, int, const std::string &)> refused_;
};

// Why a write pressed now cannot go: "" when a port is open, or none has been yet (a write
// pressed before the first opening waits for it, as the system has it).
std::string NoControllerForWrites();
