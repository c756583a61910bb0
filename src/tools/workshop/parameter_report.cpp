/*
 * Builds the report as one HTML page, turns it into PDF bytes with PdfOfHtml and saves them with
 * SaveFileAtomically. A ReportSource holds the raws reported, keyed by address, taken either from
 * the catalogue's current item values or from a file's registers. A ReportReference supplies the
 * raws they are compared with whenever its path is not empty. The reference file becomes an
 * address map once per report, and a register counts as differing only when both sides hold it
 * with unequal raws. The differences section, when there is one, comes before one table per page,
 * pages 1 to 6, rows in catalogue order.
 */
#include "tools/workshop/parameter_report.h"

#include "qentool_version.h"

#include "tools/common/catalogue.h"
#include "tools/common/safe_files.h"
#include "tools/common/value_check.h"
#include "tools/common/words.h"
#include "tools/workshop/pdf_document.h"

#include <QDateTime>

#include <optional>

namespace {

// Background of every row that differs, in the differences table and on the pages alike.
const char *DIFFERS_COLOUR = "#ffe08a";

QString escaped(const std::string &text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// An address the map lacks gives nullopt, so "not held" stays apart from a raw of 0.
std::optional<int> rawOf(const std::map<int, int> &raws, int address) {
    auto it = raws.find(address);
    return it == raws.end() ? std::nullopt : std::optional<int>(it->second);
}

// A file listing one address twice keeps its last raw, since each entry overwrites the one before.
std::map<int, int> rawsOf(const ParameterFile &file) {
    std::map<int, int> raws;
    for (const SavedRegister &saved : file.registers)
        raws[saved.address] = saved.raw;
    return raws;
}

// A register missing on either side never counts as differing; the whole raw values are compared.
bool differs(const std::optional<int> &a, const std::optional<int> &b) {
    return a && b && *a != *b;
}

// Always three cells (value, unit, raw), or one cell spanning three, so the columns stay aligned
// whether or not the register is held.
QString valueCells(const RegisterInfo &info, const std::optional<int> &raw) {
    if (!raw)
        return "<td colspan=3><i>not in the file</i></td>";
    // A ring's or a switch's value with its words: "1 Ebrake-switch".
    std::string meaning = info.meaning(*raw);
    std::string value = info.valueText(*raw) + (meaning.empty() ? "" : " " + meaning);
    return "<td align=right style='white-space:nowrap'>" + escaped(value) + "</td><td>" +
           escaped(info.unit) + "</td><td align=right>" + QString::number(*raw) + "</td>";
}

QString tableStart(const QStringList &headings) {
    QString html = "<table width=100% cellspacing=0 cellpadding=3 border=1 "
                   "style='border-collapse:collapse; border-color:#999'><thead><tr>";
    for (const QString &h : headings)
        html += "<th bgcolor=#e8e8e8 align=left>" + h + "</th>";
    return html + "</tr></thead>";
}

// Its rows follow the catalogue, but the count comes from ReportDifferences, which walks the
// source's raws.
QString differencesSection(const ReportSource &source, const ReportReference &reference,
                           const std::map<int, int> &against) {
    QString html = "<h2>Differences from " + escaped(reference.path) + "</h2>";
    int count = ReportDifferences(source, reference);
    if (count == 0)
        return html + "<p>None: every register both hold has the same value.</p>";
    html += "<p>" + escaped(PluralWithVerb(static_cast<size_t>(count), "register", "differs")) +
            " (highlighted on their pages too).</p>";
    html += tableStart(
        {"Page", "Register", "Label", "Value", "Unit", "Raw", "Reference", "Unit", "Raw"});
    // Walking the catalogue rather than the maps keeps the rows in catalogue order and gives each
    // row its page and label.
    for (const RegisterInfo &info : ParameterCatalogue()) {
        std::optional<int> here = rawOf(source.raws, info.address);
        std::optional<int> there = rawOf(against, info.address);
        if (!differs(here, there))
            continue;
        html +=
            QString("<tr bgcolor=%1><td>%2</td><td>%3</td><td style='white-space:nowrap'>%4</td>")
                .arg(DIFFERS_COLOUR, PageName(info.table), QString::number(info.address),
                     escaped(info.label)) +
            valueCells(info, here) + valueCells(info, there) + "</tr>";
    }
    return html + "</table>";
}

// Table is a page number from 1 to 6; only catalogue entries of that page are listed, each
// highlighted when it differs from the reference.
QString pageSection(int table, const ReportSource &source, const std::map<int, int> &against) {
    QString html = QString("<h2>%1</h2>").arg(PageName(table));
    html += tableStart({"Register", "Label", "Value", "Unit", "Raw", "Usual"});
    for (const RegisterInfo &info : ParameterCatalogue()) {
        if (info.table != table)
            continue;
        std::optional<int> here = rawOf(source.raws, info.address);
        bool highlighted = differs(here, rawOf(against, info.address));
        html += QString("<tr%1><td>%2</td><td style='white-space:nowrap'>%3</td>")
                    .arg(highlighted ? QString(" bgcolor=") + DIFFERS_COLOUR : QString(),
                         QString::number(info.address), escaped(info.label)) +
                valueCells(info, here) + "<td>" + escaped(UsualRangeText(info)) + "</td></tr>";
    }
    return html + "</table>";
}

// The reference map is built even with no reference path, so an empty reference file highlights
// nothing.
QString reportHtml(const ReportSource &source, const ReportReference &reference) {
    std::map<int, int> against = rawsOf(reference.file);
    QString html = "<html><body style='font-size:9pt'><h1>Controller parameters</h1><p>";
    html += "<b>Of:</b> " + escaped(source.what) + "<br>";
    html += "<b>Made:</b> " + QDateTime::currentDateTime().toString(Qt::ISODate) + " by qentool " +
            QENTOOL_VERSION + "<br>";
    // An empty path means no comparison: neither the "Compared with" line nor the differences
    // section is written.
    if (!reference.path.empty())
        html += "<b>Compared with:</b> " + escaped(reference.path) +
                (reference.file.saved.empty() ? QString()
                                              : " (saved " + escaped(reference.file.saved) + ")");
    html += "</p>";
    if (!reference.path.empty())
        html += differencesSection(source, reference, against);
    for (int table = 1; table <= 6; ++table)
        html += pageSection(table, source, against);
    return html + "</body></html>";
}

} // namespace

// With a reference, the count is computed again from source and reference, e.g. "... to r.pdf (1
// register differs from a.json)".
std::string ReportWritten(const std::string &path, const ReportSource &source,
                          const ReportReference &reference) {
    std::string text = "Wrote the report of " + source.what + " to " + path;
    if (reference.path.empty())
        return text;
    size_t differ = static_cast<size_t>(ReportDifferences(source, reference));
    return text + " (" + PluralWithVerb(differ, "register", "differs") + " from " + reference.path +
           ")";
}

// Every catalogue address gets a raw here, so a controller source never shows "not in the file".
ReportSource ControllerReportSource(const std::string &port) {
    ReportSource source{"the controller on " + port, {}};
    for (const RegisterInfo &info : ParameterCatalogue())
        source.raws[info.address] = static_cast<int>(info.item->value);
    return source;
}

// Builds e.g. "the parameter file a.json, saved <when> from <port>", each part added only when the
// file holds it.
ReportSource FileReportSource(const std::string &path, const ParameterFile &file) {
    std::string what = "the parameter file " + path;
    if (!file.saved.empty())
        what += ", saved " + file.saved;
    if (!file.port.empty())
        what += " from " + file.port;
    return {what, rawsOf(file)};
}

int ReportDifferences(const ReportSource &source, const ReportReference &reference) {
    std::map<int, int> against = rawsOf(reference.file);
    int count = 0;
    // Only addresses the source holds are counted; a bool true adds 1.
    for (const auto &[address, raw] : source.raws)
        count += differs(raw, rawOf(against, address));
    return count;
}

// Error must not be null: it is written on either failure. An empty PDF fails before the path is
// touched.
bool WriteParameterReport(const std::string &path, const ReportSource &source,
                          const ReportReference &reference, std::string *error) {
    QByteArray pdf = PdfOfHtml(reportHtml(source, reference), "Controller parameters");
    if (pdf.isEmpty()) {
        *error = "the PDF could not be made";
        return false;
    }
    return SaveFileAtomically(path, pdf, error);
}
