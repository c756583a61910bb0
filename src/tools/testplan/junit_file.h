// A test run as a JUnit XML file, which CI servers and line dashboards read: the plan a
// test suite, each step a test case with its measured value, limits and detail; a failed
// step a failure, an aborted one an error, a step not run skipped; the unit's serial, the
// operator, the station and the safe state as properties.
#pragma once

#include "tools/testplan/test_record.h"

#include <QByteArray>

#include <string>

QByteArray JunitXml(const TestRecord &record);
// Saved whole or not at all: false with why.
bool SaveJunitFile(const std::string &path, const TestRecord &record, std::string *why);
