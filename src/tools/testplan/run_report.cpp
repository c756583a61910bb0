/*
 * Builds an HTML page for one test run and saves it as a PDF in one step. runHtml lays out the
 * verdict in colour, the run's details and a table of its steps. SaveRunReport passes that HTML to
 * PdfOfHtml and writes the bytes with SaveFileAtomically.
 */
#include "tools/testplan/run_report.h"

#include "tools/common/catalogue.h"
#include "tools/common/safe_files.h"
#include "tools/workshop/pdf_document.h"

namespace {

// Every text taken from the record is HTML-escaped before it goes into the markup.
QString escaped(const std::string &text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

QString runHtml(const TestRecord &r) {
    // An unconfirmed safe state shows orange whatever the verdict; otherwise green is for a pass
    // and red for anything else.
    QString colour = !r.safeStateConfirmed ? "#b05000" : r.passed() ? "#108010" : "#c00000";
    QString html = "<h1>Test report: " + escaped(r.serial.empty() ? "unit" : r.serial) + "</h1>";
    html += "<p style='font-size: 20pt; font-weight: bold; color: " + colour + "'>" +
            escaped(r.verdict()) + "</p>";
    // Only the first sixteen characters of the plan hash are shown, followed by an ellipsis.
    html += "<p><b>Plan:</b> " + escaped(r.planName) + " " + escaped(r.planVersion) + " (SHA-256 " +
            escaped(r.planHash.substr(0, 16)) + "…)<br><b>Operator:</b> " +
            escaped(r.operatorName) + "<br><b>Station:</b> " + escaped(r.station) + " on " +
            escaped(r.port) + "<br><b>Started:</b> " + escaped(r.started) + " <b>ended:</b> " +
            escaped(r.ended) + "<br><b>Safe state:</b> " + escaped(r.safeStateText) +
            "<br><b>Run:</b> " + escaped(r.runId) + "</p>";
    html += "<table border='1' cellspacing='0' cellpadding='3' width='100%'><tr><th "
            "width='6%'>#</th><th width='26%'>Step</th><th width='11%'>Value</th><th "
            "width='14%'>Limits</th><th width='10%'>Verdict</th><th width='33%'>Detail</th></tr>";
    for (size_t i = 0; i < r.steps.size(); ++i) {
        const StepRecord &s = r.steps[i];
        // The unit is added after a space only when there is one, e.g. "3.3 V" or plain "3.3".
        std::string unit = s.unit.empty() ? "" : " " + s.unit;
        // The value and limits cells stay empty when the step has none; limits read as "low to
        // high unit". Rows are numbered from 1.
        html +=
            "<tr><td>" + QString::number(i + 1) + "</td><td>" + escaped(s.name) + "</td><td>" +
            (s.hasValue ? escaped(ShortNumber(s.value) + unit) : "") + "</td><td>" +
            (s.hasLimits ? escaped(ShortNumber(s.low) + " to " + ShortNumber(s.high) + unit) : "") +
            "</td><td>" + escaped(StepVerdictText(s.verdict)) + "</td><td>" + escaped(s.detail) +
            "</td></tr>";
    }
    return html + "</table>";
}

} // namespace

bool SaveRunReport(const std::string &path, const TestRecord &record, std::string *why) {
    QByteArray pdf = PdfOfHtml(runHtml(record), "Test report");
    // An empty byte array from PdfOfHtml counts as failure, and then no file is written.
    if (pdf.isEmpty()) {
        *why = "the PDF could not be made";
        return false;
    }
    return SaveFileAtomically(path, pdf, why);
}
