/*
 * Derives a run's verdict from its step records and creates new records stamped with a fresh run
 * id and this host's name.
 */
#include "tools/testplan/test_record.h"

#include <QDateTime>
#include <QSysInfo>
#include <QUuid>

bool TestRecord::passed() const {
    // A record with no steps never passes, even if nothing was aborted.
    if (aborted || steps.empty())
        return false;
    for (const StepRecord &s : steps)
        if (s.verdict != StepVerdict::Pass)
            return false;
    return true;
}

std::string TestRecord::verdict() const {
    std::string v = aborted ? "ABORTED" : passed() ? "PASS" : "FAIL";
    // The test-mode warning is appended whenever safeStateConfirmed is false, ABORTED included.
    return safeStateConfirmed ? v : v + " — UNIT LEFT IN TEST MODE";
}

const char *StepVerdictText(StepVerdict verdict) {
    switch (verdict) {
    case StepVerdict::Pass:
        return "pass";
    case StepVerdict::Fail:
        return "FAIL";
    case StepVerdict::Aborted:
        return "aborted";
    case StepVerdict::NotRun:
        // NotRun falls through to the text after the switch.
        break;
    }
    return "not run";
}

std::string IsoTimeNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

TestRecord NewTestRecord(const std::string &serial, const std::string &operatorName,
                         const std::string &port, const std::string &snapshot) {
    TestRecord record;
    // A random UUID without braces.
    record.runId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    record.serial = serial;
    record.operatorName = operatorName;
    record.station = QSysInfo::machineHostName().toStdString();
    record.port = port;
    record.snapshot = snapshot;
    return record;
}
