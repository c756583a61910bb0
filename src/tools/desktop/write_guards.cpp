/*
 * Checks each parameter write before it goes, through a callback installed with SetWriteGuard for
 * as long as a WriteGuards exists. allows() runs its checks in order: a controller to send to, a
 * value in its usual range, then the factory-restore guard. The first check that refuses reports
 * why through refused_ and stops the write.
 */
#include "tools/desktop/write_guards.h"

#include "journal/link_journal.h"
#include "serial/link.h"
#include "tools/common/catalogue.h"
#include "tools/common/value_check.h"
#include "tools/desktop/question.h"
#include "tools/workshop/workshop.h"
#include "ui/entry_check.h"

namespace {

RegisterInfo registerOf(int table, int record) {
    for (const RegisterInfo &info : ParameterCatalogue())
        if (info.table == table && info.record == record)
            return info;
    return {};
}

} // namespace

std::string NoControllerForWrites() {
    // Not while a failure on the port is being said either (its message on screen).
    const Link &link = TheLink();
    // An empty device means no port was ever chosen, so the write is left to wait instead of being
    // refused.
    bool open = link.portState() == Link::PortState::Open && link.state() != Link::State::Reporting;
    if (open || link.device().empty()) // (never opened: the writes wait for a port)
        return {};
    return "no controller connected — press OK again once it answers";
}

WriteGuards::WriteGuards(QWidget *parent, FactoryRestoreGuard *factoryRestore,
                         std::function<void(int, int, const std::string &)> refused)
    : parent_(parent), factoryRestore_(factoryRestore), refused_(std::move(refused)) {
    SetWriteGuard([this](int table, int record, double raw) { return allows(table, record, raw); });
}

WriteGuards::~WriteGuards() {
    // The callback goes before the object does, so no write can call allows() on a destroyed
    // guard.
    SetWriteGuard(nullptr);
}

bool WriteGuards::allows(int table, int record, double raw) {
    std::string noController = NoControllerForWrites();
    if (!noController.empty()) {
        refused_(table, record, noController);
        return false;
    }
    RegisterInfo info = registerOf(table, record);
    if (info.item && !IsCommandRegister(info.address)) {
        // Integer registers are checked on the raw value, the others in display units.
        ValueCheck check = CheckValue(info, info.integer ? raw : info.display(raw));
        if (check.verdict == ValueVerdict::Unusual &&
            !AskUser(parent_, "Unusual value", check.why + ". Write it anyway?", "Write it")) {
            info.item->refreshFlag = 1; // the field shows the controller's value again
            refused_(table, record, "cancelled: " + check.why);
            return false;
        }
    }
    return factoryRestore_->allows(table, record, raw);
}
