// The parameter report: a PDF of a controller's parameters (or a parameter file's), page
// by page with label, value, unit and raw, and, given a reference file, the registers
// that differ from it first, highlighted. Written with Qt's own PDF writer; it needs a
// Qt GUI application for its fonts (the offscreen platform does, with no display).
#pragma once

#include "tools/workshop/parameter_file.h"

#include <map>
#include <string>

struct ReportSource {
    std::string what;        // "the controller on /dev/ttyUSB0 — FT232R USB UART"
    std::map<int, int> raws; // address -> raw, the parameters known
};

struct ReportReference {
    std::string path; // "" for none
    ParameterFile file;
};

// The controller's parameters as last read from it.
ReportSource ControllerReportSource(const std::string &port);
// A parameter file's.
ReportSource FileReportSource(const std::string &path, const ParameterFile &file);

// How many registers differ from the reference (both holding them).
int ReportDifferences(const ReportSource &source, const ReportReference &reference);

// "Wrote the report of the controller on ... to r.pdf (1 register differs from a.json)".
std::string ReportWritten(const std::string &path, const ReportSource &source,
                          const ReportReference &reference);

// Writes the PDF at path, whole or not at all; false with the reason.
bool WriteParameterReport(const std::string &path, const ReportSource &source,
                          const ReportReference &reference, std::string *error);
