/*
 * Compares two parameter files register by register without a controller. Each file's registers go
 * into a map by address, where a later entry for the same address overrides an earlier one. Each
 * catalogue register becomes a difference when the files hold other values or only one holds it,
 * and a stable sort puts those held by both first. Addresses outside the catalogue are never
 * compared.
 */
#include "tools/workshop/file_diff.h"

#include <algorithm>
#include <map>

namespace {

std::map<int, int> rawByAddress(const ParameterFile &file) {
    std::map<int, int> raws;
    for (const SavedRegister &saved : file.registers)
        raws[saved.address] = saved.raw;
    return raws;
}

std::optional<int> rawAt(const std::map<int, int> &raws, int address) {
    auto it = raws.find(address);
    return it == raws.end() ? std::nullopt : std::optional<int>(it->second);
}

} // namespace

std::vector<FileDifference> DiffParameterFiles(const ParameterFile &first,
                                               const ParameterFile &second) {
    std::map<int, int> a = rawByAddress(first), b = rawByAddress(second);
    std::vector<FileDifference> differences;
    for (const RegisterInfo &info : ParameterCatalogue()) {
        FileDifference d{info, rawAt(a, info.address), rawAt(b, info.address)};
        // A register in neither file is skipped, as is one both hold with the same raw.
        bool same = d.first && d.second && *d.first == *d.second;
        if (!same && (d.first || d.second))
            differences.push_back(d);
    }
    // Registers in both files sort before those in one only, each group by address: 2609 in both
    // comes before 2548 in one only.
    std::stable_sort(differences.begin(), differences.end(), [](const auto &x, const auto &y) {
        bool xBoth = x.first && x.second, yBoth = y.first && y.second;
        return xBoth != yBoth ? xBoth : x.info.address < y.info.address;
    });
    return differences;
}

std::string SavedValueText(const RegisterInfo &info, const std::optional<int> &raw) {
    if (!raw)
        return "not in the file";
    return info.displayText(*raw) + " (raw " + std::to_string(*raw) + ")";
}

std::string DifferenceLine(const FileDifference &d) {
    return std::to_string(d.info.address) + " " + d.info.label + ": " +
           SavedValueText(d.info, d.first) + " → " + SavedValueText(d.info, d.second);
}
