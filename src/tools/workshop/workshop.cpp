/*
 * Compares a parameter file with the values the catalogue holds now, lists what the file lacks or
 * holds out of range, and runs a restore. Restore is a three-step state machine driven by repeated
 * poll() calls after start(). First the chosen writes go out through RegisterWrites, then a
 * TableRead rereads all six tables, and each line is judged by the value read back, compared on
 * the low 16 bits. Only when a store was asked for and every line is verified is 1 written to the
 * parameter store register. abandon() ends whatever phase is running and withdraws what is still
 * queued.
 */
#include "tools/workshop/workshop.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Only the low 16 bits are compared: -1 and 65535 are both 0xFFFF and count as the same word.
bool sameWord(int a, int b) {
    return (a & 0xFFFF) == (b & 0xFFFF);
}

} // namespace

// Inclusive range: 13 addresses, from 2650 to 2662.
bool IsTestOrCommandRegister(int address) {
    return address >= 2650 && address <= 2662;
}

bool IsCommandRegister(int address) {
    return address == FACTORY_RESTORE_REGISTER || address == PARAMETER_STORE_REGISTER;
}

// Only the registers are filled, one per catalogue entry; the saved time and the port stay empty.
ParameterFile ParametersNow() {
    ParameterFile now;
    for (const RegisterInfo &info : ParameterCatalogue())
        now.registers.push_back({info.address, static_cast<int>(info.item->value)});
    return now;
}

std::vector<ComparedRegister> CompareWithController(const ParameterFile &file) {
    std::vector<ComparedRegister> rows;
    for (const SavedRegister &saved : file.registers) {
        ComparedRegister row;
        // Addresses the catalogue does not know are dropped from the comparison.
        if (!FindParameter(saved.address, &row.info))
            continue;
        row.fileRaw = saved.raw;
        row.controllerRaw = static_cast<int>(row.info.item->value);
        row.differs = !sameWord(row.fileRaw, row.controllerRaw);
        rows.push_back(row);
    }
    // Differing rows come first, then rows by address; the stable sort keeps file order only for a
    // duplicated address.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.differs != b.differs ? a.differs : a.info.address < b.info.address;
    });
    return rows;
}

// A file address counts as held however often it appears; the result is sorted by address.
std::vector<RegisterInfo> MissingFromFile(const ParameterFile &file) {
    std::vector<RegisterInfo> missing;
    for (const RegisterInfo &info : ParameterCatalogue()) {
        bool held = false;
        for (const SavedRegister &saved : file.registers)
            held = held || saved.address == info.address;
        if (!held)
            missing.push_back(info);
    }
    std::sort(missing.begin(), missing.end(),
              [](const RegisterInfo &a, const RegisterInfo &b) { return a.address < b.address; });
    return missing;
}

std::string MissingText(const ParameterFile &file) {
    std::vector<RegisterInfo> missing = MissingFromFile(file);
    if (missing.empty())
        return {};
    // E.g. "the file lacks 2 of the N parameters: 2548 <label>, 2549 <label>", N being the
    // catalogue's size.
    std::string text = "the file lacks " + std::to_string(missing.size()) + " of the " +
                       std::to_string(ParameterCatalogue().size()) + " parameters: ";
    for (size_t i = 0; i < missing.size(); ++i)
        text += (i ? ", " : "") + std::to_string(missing[i].address) + " " + missing[i].label;
    return text;
}

FileValueProblems CheckFileValues(const ParameterFile &file) {
    FileValueProblems problems;
    for (const SavedRegister &saved : file.registers) {
        RegisterInfo info;
        // Unknown registers and test or command registers are not checked at all.
        if (!FindParameter(saved.address, &info) || IsTestOrCommandRegister(saved.address))
            continue;
        // Verdicts other than Refused and Unusual leave no line.
        ValueCheck check = CheckSavedValue(info, saved.raw);
        std::string line = std::to_string(info.address) + " " + info.label + ": " + check.why;
        if (check.verdict == ValueVerdict::Refused)
            problems.refused.push_back(line);
        else if (check.verdict == ValueVerdict::Unusual)
            problems.unusual.push_back(line);
    }
    return problems;
}

void Restore::start(const std::vector<ComparedRegister> &chosen, bool store) {
    lines_.clear();
    store_ = store;
    storeOutcome_.clear();
    std::vector<SavedRegister> writes;
    for (const ComparedRegister &reg : chosen) {
        // Lines_ and the writes share one index, so line i is judged by write outcome i.
        lines_.push_back({reg, "waiting", false});
        writes.push_back({reg.info.address, reg.fileRaw});
    }
    writes_.start(writes);
    phase_ = Phase::Writing;
}

bool Restore::allVerified() const {
    return std::all_of(lines_.begin(), lines_.end(), [](const Line &l) { return l.verified; });
}

// Returns true only once the phase is Done; each call does at most one phase's work.
bool Restore::poll() {
    switch (phase_) {
    case Phase::Writing:
        if (!writes_.poll())
            return false;
        for (size_t i = 0; i < lines_.size(); ++i)
            lines_[i].outcome = writes_.outcomes()[i].text();
        // With no argument the read counts only replies from now on, so every table is read again
        // after the writes.
        readBack_.start();
        phase_ = Phase::Verifying;
        return false;
    case Phase::Verifying: {
        if (!readBack_.poll())
            return false;
        // Each register is judged by what the controller holds now: a write whose answer
        // was spoiled or lost may well have landed, and one read back different did not.
        for (size_t i = 0; i < lines_.size(); ++i) {
            Line &line = lines_[i];
            const WriteOutcome &write = writes_.outcomes()[i];
            // With no trustworthy read-back no line is verified; only accepted writes get the
            // failure text, and the others keep their write outcome.
            if (!readBack_.ok()) {
                if (write.written())
                    line.outcome = "written, not read back: " + readBack_.failure();
                continue;
            }
            int now = static_cast<int>(line.reg.info.item->value);
            line.verified = sameWord(now, line.reg.fileRaw);
            if (!line.verified) {
                if (write.written())
                    line.outcome = "read back different: " + line.reg.info.displayText(now) +
                                   ", not " + line.reg.info.displayText(line.reg.fileRaw);
                continue;
            }
            switch (write.result.value_or(OutcomeReason::NotSent)) {
            case OutcomeReason::Accepted:
                line.outcome = "written and verified";
                break;
            case OutcomeReason::Spoiled:
                line.outcome = "written (echo spoiled), verified";
                break;
            case OutcomeReason::NoAnswer:
            case OutcomeReason::Lost:
                line.outcome = "written (no echo came), verified";
                break;
            // A refused or unsent write whose register already holds the file's value keeps its
            // outcome text, with the value noted after it.
            default:
                line.outcome += "; the controller holds the file's value all the same";
                break;
            }
        }
        // With no lines chosen allVerified() is true, so a store is still sent.
        if (store_ && allVerified()) {
            storeWrite_.start({{PARAMETER_STORE_REGISTER, 1}});
            phase_ = Phase::Storing;
            return false;
        }
        if (store_)
            storeOutcome_ = "not stored: not every register was verified";
        phase_ = Phase::Done;
        return true;
    }
    case Phase::Storing:
        if (!storeWrite_.poll())
            return false;
        // The store's success rests on its write being accepted; it is not read back.
        storeOutcome_ = storeWrite_.outcomes()[0].written()
                            ? "stored: the controller keeps these values over a power cycle"
                            : "parameter store " + storeWrite_.outcomes()[0].text();
        phase_ = Phase::Done;
        return true;
    case Phase::Done:
        return true;
    }
    return true;
}

void Restore::abandon() {
    if (phase_ == Phase::Done)
        return;
    // A last poll collects outcomes that arrived since the previous one, then each line tells
    // sent, unsent or answered apart.
    if (phase_ == Phase::Writing) {
        writes_.poll();
        for (size_t i = 0; i < lines_.size(); ++i) {
            const WriteOutcome &write = writes_.outcomes()[i];
            lines_[i].outcome = write.pending()
                                    ? (writes_.sentAlready(i)
                                           ? "sent as the job was stopped: not known to be written"
                                           : "not sent: the job was stopped")
                                    : write.text() + " (not read back: the job was stopped)";
        }
    } else {
        // In verifying or storing, only lines not yet verified are marked as not read back.
        for (Line &line : lines_)
            if (!line.verified)
                line.outcome += " (not read back: the job was stopped)";
    }
    if (store_)
        storeOutcome_ = "not stored: the job was stopped";
    // All three are cancelled whatever the phase; cancelling one that never started withdraws
    // nothing.
    writes_.cancel(); // whatever still waits is not sent
    readBack_.cancel();
    storeWrite_.cancel();
    phase_ = Phase::Done;
}

std::string Restore::progress() const {
    switch (phase_) {
    case Phase::Writing:
        return "writing: " + std::to_string(writes_.done()) + " of " +
               std::to_string(lines_.size()) + " answered";
    case Phase::Verifying:
        // The six is the fixed number of parameter tables TableRead reads.
        return "reading back: " + std::to_string(readBack_.done()) + " of 6 tables";
    case Phase::Storing:
        return "storing the parameters in the controller";
    case Phase::Done:
        return "done";
    }
    return {};
}
