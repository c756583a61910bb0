// Two parameter files side by side, with no controller: the registers whose values
// differ, and those only one of the files holds.
#pragma once

#include "tools/common/catalogue.h"
#include "tools/workshop/parameter_file.h"

#include <optional>
#include <string>
#include <vector>

struct FileDifference {
    RegisterInfo info;
    std::optional<int> first; // raw, as the first file holds it; none if it lacks it
    std::optional<int> second;
};

// Every register the files do not hold alike, in register order: those in both with
// another value, then those in one file only.
std::vector<FileDifference> DiffParameterFiles(const ParameterFile &first,
                                               const ParameterFile &second);

// "3.00 V (raw 19660)", or "not in the file".
std::string SavedValueText(const RegisterInfo &info, const std::optional<int> &raw);
// "2609 Throttle max volt: 3.00 V (raw 19660) → 3.20 V (raw 20971)".
std::string DifferenceLine(const FileDifference &difference);
