// Where a tool's file goes or comes from: the file dialog, which tests replace.
#pragma once

#include <functional>
#include <string>

class QWidget;

enum class FilePurpose {
    SaveParameters,
    OpenParameters,
    FirstOfTwo,      // "Compare two files": the first, then
    SecondOfTwo,     // the second
    Report,          // the parameter report's PDF
    ReportReference, // the file the report compares with ("" for none)
    OpenRecording,
    Recording,
    Picture,
    PlotData,
    TrafficText,
    FaultHistoryText,
    TestPlan,   // an end-of-line test plan (JSON)
    ResultsCsv, // test results exported
};

// The file the user picks, "" when they cancel.
std::string ChooseFile(FilePurpose purpose, QWidget *parent);
// Tests answer for the user; nullptr gives the dialog back.
void SetFileChooser(std::function<std::string(FilePurpose)> chooser);
