/*
 * Turns a finished TestRecord into JUnit XML and saves it. JunitXml counts failures, errors and
 * skips over the steps, writes the suite's attributes and the run's properties, then one testcase
 * per step and a last testcase for the safe state. SaveJunitFile hands those bytes to
 * SaveFileAtomically.
 */
#include "tools/testplan/junit_file.h"

#include "tools/common/catalogue.h"
#include "tools/common/safe_files.h"

#include <QXmlStreamWriter>

namespace {

QString q(const std::string &text) {
    return QString::fromStdString(text);
}

// Milliseconds as seconds with three decimals, the form JUnit time attributes take: 1234 gives
// "1.234".
QString seconds(long long ms) {
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 3);
}

// Empty for a step without limits; otherwise low 47, high 49 and unit "V" give "limits 47 to 49
// V", and an empty unit drops the trailing part.
std::string limitsText(const StepRecord &s) {
    if (!s.hasLimits)
        return {};
    std::string text = "limits " + ShortNumber(s.low) + " to " + ShortNumber(s.high);
    return s.unit.empty() ? text : text + " " + s.unit;
}

} // namespace

QByteArray JunitXml(const TestRecord &r) {
    // A step counts in at most one of the three totals, chosen by its verdict; a passed step
    // counts in none.
    int failures = 0, errors = 0, skipped = 0;
    for (const StepRecord &s : r.steps) {
        failures += s.verdict == StepVerdict::Fail;
        errors += s.verdict == StepVerdict::Aborted;
        skipped += s.verdict == StepVerdict::NotRun;
    }
    if (!r.safeStateConfirmed)
        ++errors; // the safe state is reported as a case of its own
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement("testsuites");
    w.writeStartElement("testsuite");
    w.writeAttribute("name", q(r.planName));
    // One case per step plus the safe-state case written after them, so a plan with no steps still
    // reports one test.
    w.writeAttribute("tests", QString::number(r.steps.size() + 1));
    w.writeAttribute("failures", QString::number(failures));
    w.writeAttribute("errors", QString::number(errors));
    w.writeAttribute("skipped", QString::number(skipped));
    w.writeAttribute("time", seconds(r.durationMs));
    w.writeAttribute("timestamp", q(r.started));
    w.writeAttribute("hostname", q(r.station));
    w.writeStartElement("properties");
    for (auto [name, value] : {std::pair<const char *, std::string>{"serial", r.serial},
                               {"operator", r.operatorName},
                               {"port", r.port},
                               {"plan_version", r.planVersion},
                               {"plan_sha256", r.planHash},
                               {"verdict", r.verdict()},
                               {"safe_state", r.safeStateText},
                               {"run_id", r.runId}}) {
        w.writeStartElement("property");
        w.writeAttribute("name", name);
        w.writeAttribute("value", q(value));
        w.writeEndElement();
    }
    w.writeEndElement(); // properties
    // Opens a testcase and leaves it open, so each caller adds its failure, error or skipped child
    // and its system-out before closing it.
    auto testCase = [&](const std::string &name, long long ms) {
        w.writeStartElement("testcase");
        w.writeAttribute("classname", q(r.planName));
        w.writeAttribute("name", q(name));
        w.writeAttribute("time", seconds(ms));
    };
    for (const StepRecord &s : r.steps) {
        testCase(s.name, s.durationMs);
        // The detail with the limits text appended after "; " where the step has limits; the same
        // text is the failure or error message and the case's output.
        std::string message = s.detail + (s.hasLimits ? "; " + limitsText(s) : "");
        if (s.verdict == StepVerdict::Fail) {
            w.writeStartElement("failure");
            w.writeAttribute("message", q(message));
            w.writeAttribute("type", q(s.kind));
            w.writeEndElement();
        } else if (s.verdict == StepVerdict::Aborted) {
            w.writeStartElement("error");
            w.writeAttribute("message", q(message));
            w.writeEndElement();
        } else if (s.verdict == StepVerdict::NotRun) {
            w.writeEmptyElement("skipped");
        }
        w.writeTextElement("system-out", q(message));
        w.writeEndElement(); // testcase
    }
    // The safe-state case always appears, with a time of 0, and carries an error only when the
    // safe state was not confirmed, matching the extra error counted above.
    testCase("safe state", 0);
    if (!r.safeStateConfirmed) {
        w.writeStartElement("error");
        w.writeAttribute("message", q("UNIT LEFT IN TEST MODE: " + r.safeStateText));
        w.writeEndElement();
    }
    w.writeTextElement("system-out", q(r.safeStateText));
    w.writeEndElement(); // testcase
    w.writeEndElement(); // testsuite
    w.writeEndElement(); // testsuites
    w.writeEndDocument();
    return xml;
}

bool SaveJunitFile(const std::string &path, const TestRecord &record, std::string *why) {
    return SaveFileAtomically(path, JunitXml(record), why);
}
