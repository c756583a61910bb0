/*
 * Reads a JSON test plan into a TestPlan and checks every member, collecting each problem as
 * "path:line:column: what is wrong" instead of stopping at the first one. LoadTestPlan reads the
 * file under a size limit and passes the bytes to ParseTestPlan. ParseTestPlan hashes those exact
 * bytes, parses the JSON and hands the top object to a PlanReader, which walks the header and then
 * each step. PlanReader names every member by a slash path such as "steps/3/value" and turns it
 * into a source position, so each problem points at the member it concerns. Success is judged by
 * whether the problems list grew, so a caller may pass a list that already holds entries.
 */
#include "tools/testplan/test_plan.h"

#include "tools/common/safe_files.h"
#include "tools/common/value_check.h"
#include "tools/testplan/json_positions.h"
#include "tools/workshop/workshop.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>
#include <set>

namespace {

// Passed to ReadRegularFile: 1 << 20 bytes, so a file over 1 MiB is refused before any parsing.
constexpr qint64 PLAN_SIZE_LIMIT = 1 << 20; // a plan is a page or two of text
// Upper bound for "readings" in settle and measure steps.
constexpr int MOST_READINGS = 100000;
// 3,600,000 ms. It bounds wait_ms, timeout_ms and duration_ms alike.
constexpr int LONGEST_MS = 3600 * 1000; // an hour: longer is a typing slip

// A step must hold exactly one of these keys. std::map iterates in key order, so when a step holds
// two kinds readStep names them alphabetically, e.g. "measure" before "settle". StepKindName uses
// the same map in reverse.
const std::map<std::string, StepKind> KIND_KEYS = {
    {"write", StepKind::Write},
    {"wait_ms", StepKind::Wait},
    {"settle", StepKind::Settle},
    {"measure", StepKind::Measure},
    {"expect_no_faults", StepKind::ExpectNoFaults},
    {"expect_hall_sequence", StepKind::ExpectHallSequence},
    {"prompt", StepKind::Prompt},
};

// The members each kind of step may have beside its own key and "name".
const std::map<StepKind, std::set<std::string>> KIND_MEMBERS = {
    {StepKind::Write, {"value"}},
    {StepKind::Wait, {}},
    {StepKind::Settle, {"low", "high", "unit", "readings", "timeout_ms"}},
    {StepKind::Measure, {"low", "high", "unit", "readings", "duration_ms", "statistic"}},
    {StepKind::ExpectNoFaults, {}},
    {StepKind::ExpectHallSequence, {"timeout_ms"}},
    {StepKind::Prompt, {}},
};

// Holds the member positions of one plan text and appends problems to the caller's list, which it
// does not own. One reader serves one parse.
class PlanReader {
  public:
    // Positions are computed once from the raw text, so every later problem is a map lookup.
    PlanReader(const QByteArray &text, std::string path, std::vector<std::string> *problems)
        : positions_(JsonValuePositions(text)), path_(std::move(path)), problems_(problems) {}

    // An empty path stands for the top level. A path with no recorded position falls back to a
    // default JsonPosition, so the problem is still reported without a precise place.
    void problem(const std::string &where, const std::string &what) {
        auto found = positions_.find(where);
        JsonPosition p = found != positions_.end() ? found->second : JsonPosition{};
        problems_->push_back(path_ + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) +
                             ": " + what);
    }

    // Each check goes on after a problem, so one run reports everything wrong with the plan.
    // "store" is read before the steps because readWrite needs it.
    void read(const QJsonObject &top, TestPlan *plan) {
        if (top.value("format").toString() != "qentool-test-plan")
            problem("format", "not a qentool test plan: \"format\" must be \"qentool-test-plan\"");
        QJsonValue version = top.value("format_version");
        // A version given as a string, e.g. "1", fails isDouble and gets the generic message. A
        // number above the supported version gets the "newer qentool" message instead.
        if (!version.isDouble() || version.toDouble() != TEST_PLAN_FORMAT_VERSION)
            problem("format_version",
                    version.isDouble() && version.toDouble() > TEST_PLAN_FORMAT_VERSION
                        ? "made for a newer qentool (format_version " +
                              std::to_string(version.toInt()) + "); this one reads version " +
                              std::to_string(TEST_PLAN_FORMAT_VERSION)
                        : "\"format_version\" must be " + std::to_string(TEST_PLAN_FORMAT_VERSION));
        plan->name = text(top, "name", "");
        plan->version = text(top, "version", "");
        // When "store" is absent, toBool gives false. When it is not a boolean, the problem is
        // reported and the plan is also treated as not storing.
        if (top.contains("store") && !top.value("store").isBool())
            problem("store", "\"store\" is true or false");
        plan->store = top.value("store").toBool();
        QJsonArray steps = top.value("steps").toArray();
        // A missing or non-array "steps" reads as an empty array. The problem sits at the top
        // level when the key is absent and at "steps" when it is present but empty or of the wrong
        // type.
        if (steps.isEmpty())
            problem(top.contains("steps") ? "steps" : "",
                    "a plan needs \"steps\": a list of steps");
        for (int i = 0; i < steps.size(); ++i) {
            std::string at = "steps/" + std::to_string(i);
            if (!steps[i].isObject()) {
                problem(at, "a step is an object: {\"name\": ..., and what it does}");
                continue;
            }
            PlanStep step;
            // Only steps that readStep accepts are appended. After any problem the list may
            // therefore be partial, but ParseTestPlan then returns false.
            if (readStep(steps[i].toObject(), at, plan->store, &step))
                plan->steps.push_back(step);
        }
    }

  private:
    // Returns the trimmed text, or an empty string after a problem. A missing key is reported at
    // the enclosing object, a wrong or blank value at the member itself. With at empty the path is
    // just the key, e.g. "name" at the top level.
    std::string text(const QJsonObject &o, const char *key, const std::string &at) {
        std::string where = at.empty() ? key : at + "/" + key;
        QJsonValue v = o.value(key);
        if (!v.isString() || v.toString().trimmed().isEmpty()) {
            problem(o.contains(key) ? where : at,
                    std::string("\"") + key + "\" is needed: a text, not empty");
            return {};
        }
        return v.toString().trimmed().toStdString();
    }

    // A number member within [least, most]; fallback when absent and not needed.
    bool number(const QJsonObject &o, const char *key, const std::string &at, double least,
                double most, double *value, bool needed = true) {
        // When the key is absent and needed is false, nothing is reported and *value keeps
        // whatever it held. Bounds are inclusive, and NaN or infinity is reported as not a number.
        QJsonValue v = o.value(key);
        if (!o.contains(key)) {
            if (needed)
                problem(at, std::string("this step needs \"") + key + "\"");
            return false;
        }
        if (!v.isDouble() || !std::isfinite(v.toDouble())) {
            problem(at + "/" + key, std::string("\"") + key + "\" is a number");
            return false;
        }
        if (v.toDouble() < least || v.toDouble() > most) {
            problem(at + "/" + key, std::string("\"") + key + "\" is " + ShortNumber(least) +
                                        " to " + ShortNumber(most) + ", not " +
                                        ShortNumber(v.toDouble()));
            return false;
        }
        *value = v.toDouble();
        return true;
    }
    // Returns 0 when the member is absent or out of range. A fraction is reported but still
    // truncated: 2.5 gives a problem and the value 2.
    int whole(const QJsonObject &o, const char *key, const std::string &at, int least, int most,
              bool needed = true) {
        double v = 0;
        if (!number(o, key, at, least, most, &v, needed))
            return 0;
        if (v != std::floor(v))
            problem(at + "/" + key, std::string("\"") + key + "\" is a whole number");
        return static_cast<int>(v);
    }

    // The step is returned as usable only when the kind-specific reading adds no problem. The
    // count starts after the name and member checks, but those problems still make ParseTestPlan
    // fail.
    bool readStep(const QJsonObject &o, const std::string &at, bool storeAllowed, PlanStep *step) {
        step->name = text(o, "name", at);
        std::vector<std::string> kinds;
        for (const auto &[key, kind] : KIND_KEYS)
            if (o.contains(QString::fromStdString(key)))
                kinds.push_back(key);
        // Covers both no kind key and two or more. With three, only the first two in map order are
        // named.
        if (kinds.size() != 1) {
            problem(at, kinds.empty() ? "a step does one thing: write, wait_ms, settle, measure, "
                                        "expect_no_faults, expect_hall_sequence or prompt"
                                      : "a step does one thing, not both \"" + kinds[0] +
                                            "\" and \"" + kinds[1] + "\"");
            return false;
        }
        const std::string &key = kinds[0];
        step->kind = KIND_KEYS.at(key);
        const std::set<std::string> &allowed = KIND_MEMBERS.at(step->kind);
        // Any member that is not "name", the kind's own key or one listed in KIND_MEMBERS is
        // reported, e.g. "timeout_ms" on a measure step.
        for (const QString &member : o.keys()) {
            std::string m = member.toStdString();
            if (m != "name" && m != key && !allowed.count(m))
                problem(at + "/" + m, "\"" + m + "\" means nothing in a " + key + " step");
        }
        size_t before = problems_->size();
        std::string keyAt = at + "/" + key;
        switch (step->kind) {
        case StepKind::Write:
            readWrite(o, at, keyAt, storeAllowed, step);
            break;
        case StepKind::Wait:
            // Zero is accepted, so a wait of 0 ms is a valid step.
            step->ms = whole(o, "wait_ms", at, 0, LONGEST_MS);
            break;
        case StepKind::Settle:
        case StepKind::Measure:
            readLiveStep(o, at, keyAt, step);
            break;
        case StepKind::ExpectNoFaults:
            readFaultRows(o.value("expect_no_faults"), keyAt, step);
            break;
        case StepKind::ExpectHallSequence:
            // Only the literal true is accepted. false, or a number, is reported.
            if (!o.value("expect_hall_sequence").isBool() ||
                !o.value("expect_hall_sequence").toBool())
                problem(keyAt, "\"expect_hall_sequence\" is true");
            // timeout_ms is required here, with a value from 1 to LONGEST_MS.
            step->timeoutMs = whole(o, "timeout_ms", at, 1, LONGEST_MS);
            break;
        case StepKind::Prompt:
            step->text = text(o, "prompt", at);
            break;
        }
        return problems_->size() == before;
    }

    // The register may be named by a number or by text. A number is turned into its decimal text
    // before the lookup.
    void readWrite(const QJsonObject &o, const std::string &at, const std::string &keyAt,
                   bool storeAllowed, PlanStep *step) {
        QJsonValue named = o.value("write");
        std::string name = named.isDouble() ? std::to_string(named.toInt())
                                            : named.toString().trimmed().toStdString();
        std::string error;
        // This test compares the name's text with the password address's digits, so it catches the
        // register when it is named by number. It runs before FindRegister.
        if (name == std::to_string(COMMUNICATION_PASSWORD_ADDRESS)) {
            problem(keyAt, "the password is the runner's to write, never a plan's");
            return;
        }
        // On failure, FindRegister's error text becomes the problem as it stands.
        if (!FindRegister(name, true, &step->target, &error)) {
            problem(keyAt, error);
            return;
        }
        int address = step->target.address;
        if (address == FACTORY_RESTORE_REGISTER) {
            problem(keyAt, "a plan may not restore the factory settings (2654)");
            return;
        }
        // The store register is allowed only when the plan header set "store" to true.
        if (address == PARAMETER_STORE_REGISTER && !storeAllowed) {
            problem(keyAt, "a plan stores the parameters (2655) only if it says \"store\": true");
            return;
        }
        // "value" is required and must lie within ±1e9 before CheckValue converts it. The entered
        // number is kept next to the raw word.
        if (!number(o, "value", at, -1e9, 1e9, &step->entered))
            return;
        ValueCheck check = CheckValue(step->target, step->entered);
        if (check.verdict != ValueVerdict::Fine) {
            problem(at + "/value",
                    std::to_string(address) + " " + step->target.label + ": " + check.why);
            return;
        }
        // raw is filled only when CheckValue's verdict is Fine.
        step->raw = check.raw;
    }

    // Serves both settle and measure steps. The register must have table 0 to count as a live
    // value. The limits, counts and statistic are checked even when the register lookup fails.
    void readLiveStep(const QJsonObject &o, const std::string &at, const std::string &keyAt,
                      PlanStep *step) {
        bool measure = step->kind == StepKind::Measure;
        std::string name =
            o.value(measure ? "measure" : "settle").toString().trimmed().toStdString();
        std::string error;
        if (!FindRegister(name, false, &step->live, &error)) {
            problem(keyAt, error);
        } else if (step->live.table != 0) {
            problem(keyAt, std::to_string(step->live.address) + " " + step->live.label +
                               " is a parameter, not a live value");
        } else if (o.contains("unit") &&
                   o.value("unit").toString().toStdString() != step->live.unit) {
            problem(at + "/unit",
                    step->live.label + " is in " +
                        (step->live.unit.empty() ? "no unit" : "\"" + step->live.unit + "\"") +
                        ", not \"" + o.value("unit").toString().toStdString() + "\"");
        }
        // Short-circuit: if "low" is missing or bad, "high" is not examined, so only the first
        // problem appears. low equal to high is accepted.
        bool limits = number(o, "low", at, -1e9, 1e9, &step->low) &&
                      number(o, "high", at, -1e9, 1e9, &step->high);
        if (limits && step->low > step->high)
            problem(at + "/low", "limits reversed: low " + ShortNumber(step->low) +
                                     " is above high " + ShortNumber(step->high));
        if (!measure) {
            step->readings = whole(o, "readings", at, 1, MOST_READINGS);
            step->timeoutMs = whole(o, "timeout_ms", at, 1, LONGEST_MS);
            return;
        }
        // byCount == byTime catches both "both given" and "neither given".
        bool byCount = o.contains("readings"), byTime = o.contains("duration_ms");
        if (byCount == byTime)
            problem(at, "a measure step takes \"readings\" or \"duration_ms\", one of them");
        else if (byCount)
            step->readings = whole(o, "readings", at, 1, MOST_READINGS);
        else
            step->durationMs = whole(o, "duration_ms", at, 1, LONGEST_MS);
        static const std::map<std::string, Statistic> statistics = {{"mean", Statistic::Mean},
                                                                    {"min", Statistic::Min},
                                                                    {"max", Statistic::Max},
                                                                    {"span", Statistic::Span}};
        // When "statistic" is absent, it reads as "mean".
        std::string statistic = o.value("statistic").toString("mean").toStdString();
        if (!statistics.count(statistic))
            problem(at + "/statistic", "\"statistic\" is mean, min, max or span");
        else
            step->statistic = statistics.at(statistic);
    }

    // true leaves faultRows empty, which means every row. false, an empty list or any other value
    // is reported.
    void readFaultRows(const QJsonValue &v, const std::string &keyAt, PlanStep *step) {
        if (v.isBool() && v.toBool())
            return; // every row
        if (!v.isArray() || v.toArray().isEmpty()) {
            problem(keyAt, "\"expect_no_faults\" is true (every row of the fault list) or a "
                           "list of its rows, 1 to 48");
            return;
        }
        // Rows must be whole numbers from 1 to 48. The first bad row stops the loop with a single
        // problem, and rows before it stay pushed. Duplicates are kept as given.
        for (const QJsonValue &row : v.toArray()) {
            if (!row.isDouble() || row.toDouble() != std::floor(row.toDouble()) ||
                row.toInt() < 1 || row.toInt() > 48) {
                problem(keyAt, "fault-list rows are 1 to 48");
                return;
            }
            step->faultRows.push_back(row.toInt());
        }
    }

    std::map<std::string, JsonPosition> positions_;
    // Prefixes every problem message.
    std::string path_;
    std::vector<std::string> *problems_;
};

} // namespace

// Measure steps that count readings leave durationMs at 0, and settle timeouts are not added, so
// this is a lower bound. long long leaves room for many hour-long steps.
long long TestPlan::plannedMs() const {
    long long ms = 0;
    for (const PlanStep &s : steps)
        ms += s.kind == StepKind::Wait ? s.ms : s.kind == StepKind::Measure ? s.durationMs : 0;
    return ms;
}

// Reverse lookup in KIND_KEYS, with "wait_ms" shortened to "wait". The returned pointer refers to
// the static map's key, which stays valid. The empty string is reached only for a kind absent from
// the map.
const char *StepKindName(StepKind kind) {
    for (const auto &[key, k] : KIND_KEYS)
        if (k == kind)
            return key == "wait_ms" ? "wait" : key.c_str();
    return "";
}

// The plan is reset first, and path and hash are set even when parsing fails. The hash covers the
// raw bytes, so a change in whitespace alone changes it.
bool ParseTestPlan(const QByteArray &text, const std::string &path, TestPlan *plan,
                   std::vector<std::string> *problems) {
    *plan = TestPlan{};
    plan->path = path;
    plan->hash = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().toStdString();
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // A JSON syntax error yields one problem placed by its byte offset and returns before any
    // PlanReader is built.
    if (error.error != QJsonParseError::NoError) {
        JsonPosition p = PositionOfOffset(text, error.offset);
        problems->push_back(path + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) +
                            ": not JSON: " + error.errorString().toStdString());
        return false;
    }
    size_t before = problems->size();
    PlanReader reader(text, path, problems);
    // A valid JSON document that is not an object, such as an array, is reported at the top level.
    if (!doc.isObject())
        reader.problem("",
                       "a test plan is a JSON object: {\"format\": \"qentool-test-plan\", ...}");
    else
        reader.read(doc.object(), plan);
    return problems->size() == before;
}

// A read failure is pushed as ReadRegularFile's own error text, without the path:line:column form.
bool LoadTestPlan(const std::string &path, TestPlan *plan, std::vector<std::string> *problems) {
    QByteArray text;
    std::string error;
    if (!ReadRegularFile(path, PLAN_SIZE_LIMIT, &text, &error, "a test plan")) {
        problems->push_back(error);
        return false;
    }
    return ParseTestPlan(text, path, plan, problems);
}
