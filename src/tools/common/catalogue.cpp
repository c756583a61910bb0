/*
 * Builds the register catalogues from the parameter table bindings and the panel descriptions:
 * describe turns a data item and its described control into a RegisterInfo, and toldApart adds the
 * address to labels several registers share. Each lookup rebuilds the catalogues and searches them
 * in order, so labels follow the language in use at that call. RegisterInfo's value texts scale
 * through the data item it points to.
 */
#include "tools/common/catalogue.h"

#include "registers/scaling.h"
#include "tools/common/language.h"
#include "ui/bindings.h"
#include "ui/descriptions.h"
#include "ui/panels.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Only trailing blanks go; leading ones stay.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

RegisterInfo describe(DataItem &item, int table, int record, const CtrlDesc *desc, std::string unit,
                      bool integer) {
    RegisterInfo info;
    info.address = item.address;
    info.table = table;
    info.record = record;
    info.item = &item;
    info.integer = integer;
    if (desc) {
        info.originalLabel = trimmed(desc->label);
        info.englishLabel = trimmed(EnglishText(desc->label, desc->name));
        // The shown label is fixed here, from the language in use when the catalogue is built.
        info.label = EnglishInUse() ? info.englishLabel : info.originalLabel;
        for (const RingItem &item : desc->items)
            info.choices.push_back({ShownText(item.text, desc->name), item.value});
        // A switch's off and on texts replace any ring items, as choices 0 and 1.
        if (desc->kind == CtrlKind::BinarySwitch)
            info.choices = {{ShownText(desc->offText, desc->name), 0},
                            {ShownText(desc->onText, desc->name), 1}};
    }
    info.unit = std::move(unit);
    return info;
}

// Labels several registers share (two rows of the debug panel as written) carry their
// address, so every listing tells them apart.
std::vector<RegisterInfo> toldApart(std::vector<RegisterInfo> all) {
    // Every label is counted first, so each member of a shared group gets its suffix: two
    // registers labelled X at 2659 and 2660 become "X (2659)" and "X (2660)"; empty labels get
    // none.
    std::map<std::string, int> sharing;
    for (const RegisterInfo &info : all)
        ++sharing[info.label];
    for (RegisterInfo &info : all)
        if (!info.label.empty() && sharing[info.label] > 1)
            info.label += " (" + std::to_string(info.address) + ")";
    return all;
}

} // namespace

double RegisterInfo::display(double rawValue) const {
    return ScaledValue(*item, rawValue);
}

double RegisterInfo::raw(double displayValue) const {
    return RawValue(*item, displayValue);
}

std::string RegisterInfo::valueText(double rawValue) const {
    char text[64];
    // Whole-number registers print the raw value truncated and unscaled; the others print the
    // scaled value with two decimals.
    if (integer)
        std::snprintf(text, sizeof text, "%d", TruncatedInt(rawValue));
    else
        std::snprintf(text, sizeof text, "%.2f", display(rawValue));
    return text;
}

std::string RegisterInfo::meaning(double rawValue) const {
    for (const RingItem &choice : choices)
        if (choice.value == TruncatedInt(rawValue)) {
            // The status rings' texts begin with their number ("24:system runing"): said once.
            std::string number = std::to_string(choice.value) + ":";
            // The first choice equal to the truncated value wins; for "24:system runing" the
            // prefix "24:" is three characters, leaving "system runing".
            return choice.text.rfind(number, 0) == 0 ? choice.text.substr(number.size())
                                                     : choice.text;
        }
    return {};
}

std::string RegisterInfo::displayText(double rawValue) const {
    std::string text = valueText(rawValue);
    return unit.empty() ? text : text + " " + unit;
}

const char *PageName(int table) {
    static const char *names[] = {"BASIC", "TEMP", "FUNC", "THROTTLE", "MOTOR", "DEBUG"};
    // Table 0, the live data, and any number outside 1-6 give an empty name.
    return table >= 1 && table <= 6 ? names[table - 1] : "";
}

std::vector<RegisterInfo> ParameterCatalogue() {
    std::vector<RegisterInfo> all;
    for (int table = 1; table <= PARAMETER_TABLE_COUNT; ++table) {
        const TableBinding &binding = ParameterTableBinding(table);
        for (const RecordBinding &b : binding.records) {
            // The parameter page's control names a record; the debug panel's, those the
            // page lacks.
            const ControlRef &where = b.onPage ? b.onPage : b.onDebug;
            // Here integer follows the binding's form; LiveCatalogue takes it from the control's
            // kind.
            all.push_back(describe(binding.items[b.record], table, b.record,
                                   DescribedControl(where), DescribedUnit(where),
                                   b.form == Form::Integer));
        }
    }
    return toldApart(std::move(all));
}

std::vector<RegisterInfo> LiveCatalogue() {
    std::vector<RegisterInfo> all;
    for (int i = 0; i < DATAITEM_OR_NUM; ++i) {
        const CtrlDesc *desc = MainWindowControl(queryItemID[i]);
        // An undescribed live record is not whole-numbered and has no labels, so only its address
        // finds it.
        bool integer = desc && desc->kind != CtrlKind::Numeric;
        all.push_back(describe(dataItemOR[i], 0, i, desc, MainWindowUnit(queryItemID[i]), integer));
    }
    return toldApart(std::move(all));
}

bool FindParameter(int address, RegisterInfo *info) {
    for (const RegisterInfo &candidate : ParameterCatalogue())
        if (candidate.address == address) {
            *info = candidate;
            return true;
        }
    return false;
}

namespace {

std::string folded(const std::string &text) {
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    // Blanks and tabs at both ends go and each byte is lowercased: "  Max Speed " folds to "max
    // speed".
    std::string core = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    for (char &c : core)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return core;
}

} // namespace

bool FindRegister(const std::string &name, bool parametersOnly, RegisterInfo *info,
                  std::string *error) {
    std::vector<RegisterInfo> all = ParameterCatalogue();
    if (!parametersOnly)
        for (const RegisterInfo &live : LiveCatalogue())
            all.push_back(live);
    char *end = nullptr;
    long address = std::strtol(name.c_str(), &end, 10);
    // Only a name strtol reads to its end is an address: "2609" and " 2609" are, while "2609 " and
    // "2609a" are matched as labels.
    bool number = !name.empty() && end && *end == '\0';
    std::vector<RegisterInfo> found;
    auto named = [&](const RegisterInfo &candidate) {
        // Any of the three labels may match; the shown one of a shared label carries its address,
        // but the original or English one still matches every register in the group, which leaves
        // the name ambiguous.
        for (const std::string *label :
             {&candidate.label, &candidate.originalLabel, &candidate.englishLabel})
            if (!label->empty() && folded(*label) == folded(name))
                return true;
        return false;
    };
    for (const RegisterInfo &candidate : all)
        if (number ? candidate.address == address : named(candidate))
            found.push_back(candidate);
    if (found.size() == 1) {
        *info = found[0];
        return true;
    }
    if (found.empty()) {
        *error = "no " + std::string(parametersOnly ? "parameter" : "register") + " " +
                 (number ? std::to_string(address) : "labelled \"" + name + "\"") +
                 (parametersOnly ? " (the parameters are 2548-2662)"
                                 : " (the parameters are 2548-2662, the live data 2748-2773)");
        return false;
    }
    *error = "\"" + name + "\" names " + std::to_string(found.size()) +
             " registers; give the address of one: ";
    // Each match is listed as address and label, parameters before live data.
    for (size_t i = 0; i < found.size(); ++i)
        *error += (i ? ", " : "") + std::to_string(found[i].address) + " " + found[i].label;
    return false;
}

std::string ShortNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    // Zeros go, then the dot, and the loop stops there: 43.90 gives 43.9 and 100.00 gives 100, not
    // 1.
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
        bool dot = s.back() == '.';
        s.pop_back();
        if (dot)
            break;
    }
    // -0.001 prints as "-0.00", strips to "-0" and is shown as "0".
    return s == "-0" ? "0" : s;
}
