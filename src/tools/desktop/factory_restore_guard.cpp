/*
 * Holds back a nonzero write to the factory-restore parameter until the tables are read fresh,
 * saved as a snapshot, and the user agrees. allows refuses the write, then starts a TableRead and
 * a 100 ms timer. step polls the read, saves the snapshot and asks the question; if the answer is
 * yes, finish writes the held value and the write flag itself. busy_ covers the whole wait, so any
 * OK pressed meanwhile is refused.
 */
#include "tools/desktop/factory_restore_guard.h"

#include "registers/dataitem.h"
#include "tools/common/catalogue.h"
#include "tools/desktop/question.h"
#include "tools/workshop/snapshots.h"
#include "tools/workshop/workshop.h"
#include "ui/entry_check.h"

namespace {
const char *const NAME = "Restore factory settings";
}

FactoryRestoreGuard::FactoryRestoreGuard(QWidget *parent, std::function<std::string()> portText,
                                         std::function<void(const std::string &)> said)
    : parent_(parent), portText_(std::move(portText)), said_(std::move(said)) {
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
}

bool FactoryRestoreGuard::allows(int table, int record, double raw) {
    RegisterInfo info;
    // Any other row, or a zero value, passes untouched.
    bool factoryRestore = FindParameter(FACTORY_RESTORE_REGISTER, &info) && info.table == table &&
                          info.record == record && raw != 0;
    if (!factoryRestore)
        return true;
    if (busy_) // already on its way to the question
        return false;
    std::string why;
    // Checked before busy_ is set, so a controller that does not answer leaves the guard ready for
    // the next try.
    if (!ControllerAnswers(&why)) {
        said_(std::string(NAME) + ": not sent, the parameters could not be kept first (" + why +
              ")");
        return false;
    }
    busy_ = true;
    raw_ = raw;
    said_(std::string(NAME) + ": reading the parameters to keep them first ...");
    read_.start();
    timer_.start();
    return false;
}

void FactoryRestoreGuard::step() {
    if (!read_.poll())
        return;
    timer_.stop();
    if (!read_.ok())
        return finish(false, std::string(NAME) +
                                 ": not sent, the parameters could not be kept first (" +
                                 read_.failure() + ")");
    std::string error;
    std::string snapshot = SaveSnapshot(portText_(), &error);
    if (snapshot.empty())
        return finish(false, std::string(NAME) +
                                 ": not sent, the parameters could not be kept first (" + error +
                                 ")");
    std::string text = "Restore the factory settings in the controller?\n\n"
                       "Every parameter goes back to the factory's value. The values it holds "
                       "now are kept in the snapshot\n" +
                       snapshot + "\n(TOOLS → Snapshots… compares and restores it).";
    // A no keeps the snapshot on disk, and the message names it.
    if (!AskUser(parent_, NAME, text, NAME))
        return finish(false, std::string(NAME) + ": not sent (cancelled); the snapshot " +
                                 snapshot + " is kept");
    finish(true, std::string(NAME) + ": the parameters are kept in " + snapshot);
}

void FactoryRestoreGuard::finish(bool send, const std::string &text) {
    // busy_ is cleared on every outcome, before the report and before any write.
    busy_ = false;
    said_(text);
    if (!send)
        return;
    RegisterInfo info;
    FindParameter(FACTORY_RESTORE_REGISTER, &info);
    info.item->value = raw_; // as an "OK" writes: the value, then the flag
    info.item->writeFlag = 1;
}
