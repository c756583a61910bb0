// A test run as a PDF for the unit's papers: the plan, the unit, who and where, the
// verdict (with "UNIT LEFT IN TEST MODE" when it was), and each step's measured value
// against its limits.
#pragma once

#include "tools/testplan/test_record.h"

#include <string>

// Saved whole or not at all: false with why.
bool SaveRunReport(const std::string &path, const TestRecord &record, std::string *why);
