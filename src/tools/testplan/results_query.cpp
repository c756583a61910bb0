/*
 * Reads stored test runs back out of the ResultsStore database: a list of runs, first-pass yield
 * by plan and day, each measured step's values with their statistics, and a CSV of every step.
 * Each query turns a RunFilter into a WHERE clause with whereOf, binds its values in order and
 * runs through run; when a query fails, why is set and an empty result returned.
 */
#include "tools/testplan/results_query.h"

#include "tools/common/csv_text.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <map>
#include <numeric>

namespace {

// The filter as SQL on test_runs (aliased r), with its values bound in order.
struct Where {
    // Starts true so each filter term can be appended with " AND ", whichever comes first.
    QString sql = "1 = 1";
    QVariantList values;
};

Where whereOf(const RunFilter &f, bool withVerdict) {
    Where w;
    auto add = [&](const char *condition, const std::string &value) {
        // An empty value adds neither a condition nor a bound value, keeping the ? marks and the
        // values in step.
        if (value.empty())
            return;
        w.sql += QString(" AND ") + condition;
        w.values << QString::fromStdString(value);
    };
    // The serial matches anywhere within the stored serial; the verdict below matches as a prefix.
    add("r.serial LIKE ?", f.serial.empty() ? "" : "%" + f.serial + "%");
    add("r.plan_name = ?", f.plan);
    add("r.started >= ?", f.fromDay);
    // started holds ISO text, so for a day D every time "DT..." sorts below "DT99", while any time
    // on the next day does not.
    add("r.started < ?", f.toDay.empty() ? "" : f.toDay + "T99"); // the whole last day
    if (withVerdict)
        add("r.verdict LIKE ?", f.verdict.empty() ? "" : f.verdict + "%");
    return w;
}

bool run(QSqlQuery &q, const QString &sql, const Where &w, std::string *why) {
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : w.values)
        q.addBindValue(v);
    // On failure why receives the driver's error text, so callers must pass a non-null why.
    if (q.exec())
        return true;
    *why = q.lastError().text().toStdString();
    return false;
}

std::string text(const QSqlQuery &q, int column) {
    return q.value(column).toString().toStdString();
}

} // namespace

double Measurement::mean() const {
    return values.empty() ? 0.0
                          : std::accumulate(values.begin(), values.end(), 0.0) /
                                static_cast<double>(values.size());
}

double Measurement::standardDeviation() const {
    if (values.size() < 2)
        return 0.0;
    double m = mean(), sum = 0.0;
    for (double v : values)
        sum += (v - m) * (v - m);
    // Sample deviation, dividing by n - 1; fewer than two values give 0.
    return std::sqrt(sum / static_cast<double>(values.size() - 1));
}

bool Measurement::cpk(double *value) const {
    double sigma = standardDeviation();
    // Needs limits, at least two values and a spread above 0 (the negated test also rejects NaN).
    // Low 47, high 49, mean 48.2 and sigma 0.2 give min(0.8, 1.2) / 0.6 = 1.33.
    if (!hasLimits || values.size() < 2 || !(sigma > 0))
        return false;
    double m = mean();
    *value = std::min(high - m, m - low) / (3.0 * sigma);
    return true;
}

std::vector<RunRow> FindRuns(ResultsStore &store, const RunFilter &filter, int limit,
                             std::string *why) {
    Where w = whereOf(filter, true);
    QSqlQuery q(store.database());
    std::vector<RunRow> rows;
    // Newest first and at most limit rows; the limit goes into the SQL text as a number instead of
    // as a bound value.
    if (!run(q,
             "SELECT r.run_id, r.started, r.serial, r.plan_name, r.plan_version, r.operator, "
             "r.station, r.verdict, r.duration_ms FROM test_runs r WHERE " +
                 w.sql + " ORDER BY r.started DESC LIMIT " + QString::number(limit),
             w, why))
        return rows;
    while (q.next()) {
        RunRow r{text(q, 0), text(q, 1), text(q, 2), text(q, 3),
                 text(q, 4), text(q, 5), text(q, 6), text(q, 7)};
        r.durationMs = q.value(8).toLongLong();
        rows.push_back(r);
    }
    return rows;
}

std::vector<YieldRow> FirstPassYield(ResultsStore &store, const RunFilter &filter,
                                     std::string *why) {
    // No verdict filter here: the yield sums each first run's passed column itself, and a verdict
    // filter would change which run counts as first.
    Where w = whereOf(filter, false);
    QSqlQuery q(store.database());
    std::vector<YieldRow> rows;
    // Each unit (serial) counted once a plan, on the day of its first run, by that run.
    if (!run(q,
             "SELECT r.plan_name, SUBSTR(r.started, 1, 10) AS day, COUNT(*), SUM(r.passed) FROM "
             "test_runs r JOIN (SELECT r.plan_name, r.serial, MIN(r.started) AS first FROM "
             "test_runs r WHERE " +
                 w.sql +
                 " GROUP BY r.plan_name, r.serial) f ON r.plan_name = f.plan_name AND r.serial "
                 "= f.serial AND r.started = f.first GROUP BY r.plan_name, SUBSTR(r.started, 1, "
                 "10) ORDER BY day, r.plan_name",
             w, why))
        return rows;
    // Each row is the plan, the day (the first ten characters of started), how many units had
    // their first run that day, and how many of those runs passed.
    while (q.next())
        rows.push_back({text(q, 0), text(q, 1), q.value(2).toInt(), q.value(3).toInt()});
    return rows;
}

std::vector<Measurement> Measurements(ResultsStore &store, const RunFilter &filter,
                                      std::string *why) {
    Where w = whereOf(filter, true);
    QSqlQuery q(store.database());
    std::vector<Measurement> found;
    if (!run(q,
             "SELECT r.plan_name, s.name, s.unit, s.low, s.high, s.value FROM test_steps s "
             "JOIN test_runs r ON s.run_id = r.run_id WHERE s.value IS NOT NULL AND " +
                 w.sql + " ORDER BY r.plan_name, s.position, r.started",
             w, why))
        return found;
    // Rows arrive ordered by plan and step position, so groups keyed by plan and step name are
    // created in that order; unit and limits come from each group's first row.
    std::map<std::pair<std::string, std::string>, size_t> index;
    while (q.next()) {
        auto key = std::make_pair(text(q, 0), text(q, 1));
        auto at = index.find(key);
        if (at == index.end()) {
            Measurement m;
            m.plan = key.first;
            m.step = key.second;
            m.unit = text(q, 2);
            // Limits count only when both low and high are stored.
            m.hasLimits = !q.value(3).isNull() && !q.value(4).isNull();
            m.low = q.value(3).toDouble();
            m.high = q.value(4).toDouble();
            at = index.emplace(key, found.size()).first;
            found.push_back(m);
        }
        found[at->second].values.push_back(q.value(5).toDouble());
    }
    return found;
}

std::string RunsCsv(ResultsStore &store, const RunFilter &filter, std::string *why) {
    Where w = whereOf(filter, true);
    QSqlQuery q(store.database());
    if (!run(q,
             "SELECT r.started, r.serial, r.plan_name, r.plan_version, r.operator, r.station, "
             "r.verdict, s.position, s.name, s.verdict, s.value, s.low, s.high, s.unit, "
             "s.detail FROM test_runs r JOIN test_steps s ON s.run_id = r.run_id WHERE " +
                 w.sql + " ORDER BY r.started, s.position",
             w, why))
        return {};
    std::string csv = "started,serial,plan,plan version,operator,station,run verdict,step,"
                      "step name,step verdict,value,low,high,unit,detail\n";
    while (q.next()) {
        for (int c = 0; c < 15; ++c) {
            QVariant v = q.value(c);
            // Value, low and high are written as numbers with '.' and left empty when null; every
            // other column goes through CsvField.
            bool number = c == 10 || c == 11 || c == 12;
            csv += (c ? "," : "") +
                   (number ? (v.isNull() ? std::string() : CsvNumber(v.toDouble(), '.'))
                           : CsvField(v.toString().toStdString(), ','));
        }
        csv += "\n";
    }
    return csv;
}
