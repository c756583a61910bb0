// What the tools know of each register: its table and record, the label and unit it has
// on its page, its scale. Read from the binding tables and the panel descriptions (as
// data: no panel needs to be loaded), so a label is written once, in the description.
#pragma once

#include "platform/uir.h"
#include "registers/dataitem.h"

#include <string>
#include <vector>

struct RegisterInfo {
    int address = 0;
    int table = 0;  // 1-6: parameter tables dataItem1 ... dataItem6; 0: live data
    int record = 0; // index in its table
    // The label in the language the tools speak (English where the user chose it, else as
    // the panel has it); a label several registers share carries its address ("(2660)").
    std::string label;
    std::string originalLabel; // as the panel has it: what files keep
    std::string englishLabel;  // its English translation (the original where it has none)
    std::string unit;          // "" when the page shows none
    bool integer = false;      // a switch or a ring: whole numbers
    // A ring's choices (or a switch's two positions, 0 and 1), in the tools' language.
    std::vector<RingItem> choices;
    DataItem *item = nullptr;

    double display(double raw) const; // raw x fullScale / rawScale
    double raw(double display) const;
    // "3.00 V", as the page shows it.
    std::string displayText(double raw) const;
    // "3.00": the same without its unit.
    std::string valueText(double raw) const;
    // What a ring's or a switch's value means ("Ebrake-switch", "enable"); "" for a number,
    // or a value none of its choices has.
    std::string meaning(double raw) const;
};

// The parameter page that shows table 1-6: "BASIC", "TEMP", "FUNC", "THROTTLE", "MOTOR",
// "DEBUG".
const char *PageName(int table);
// Every parameter register, table by table in record order.
std::vector<RegisterInfo> ParameterCatalogue();
// The live-data records (dataItemOR), with their main-window labels and units.
std::vector<RegisterInfo> LiveCatalogue();
// The parameter register at address; false if there is none.
bool FindParameter(int address, RegisterInfo *info);
// A register named on the command line: its address ("2609"), or its label as its page
// shows it, as written or in English (case and surrounding blanks ignored). The live data too
// unless parametersOnly. false with the reason: no such register, or a label several registers have
// (all named).
bool FindRegister(const std::string &name, bool parametersOnly, RegisterInfo *info,
                  std::string *error);

// A number with at most two decimals and no trailing zeros: 43.9, 43, 0.35.
std::string ShortNumber(double value);
