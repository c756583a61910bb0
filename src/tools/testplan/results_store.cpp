/*
 * Stores test runs in a SQLite file or a PostgreSQL database through Qt SQL, with one named
 * connection per ResultsStore. ParseResultsLocation turns the text given into a ResultsLocation;
 * open picks the driver from it, connects, and then makeSchema creates the tables and checks the
 * schema version. save and keepForLater write a run and its steps through insertRun inside
 * inOneTransaction, and keepForLater also records in pending_upload the url the run is owed to.
 * sendPending, on a store opened at another location, opens the default local file as a second
 * store and copies each owed run over with copyRows. KeepTestRun and ReachResultsDatabase wrap
 * these for the end and the start of a run.
 */
#include "tools/testplan/results_store.h"

#include "tools/common/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QVariant>

#include <functional>

namespace {

// Types both SQLite and PostgreSQL read the same way. A statement of several literals is
// in parentheses: one element, not two run together by mistake.
const char *const SCHEMA[] = {
    "CREATE TABLE IF NOT EXISTS qentool_schema (version INTEGER NOT NULL)",
    ("CREATE TABLE IF NOT EXISTS test_runs (run_id VARCHAR(40) PRIMARY KEY, plan_name TEXT NOT "
     "NULL, plan_version TEXT NOT NULL, plan_hash VARCHAR(64) NOT NULL, serial TEXT NOT NULL, "
     "operator TEXT NOT NULL, station TEXT NOT NULL, port TEXT NOT NULL, started VARCHAR(32) "
     "NOT NULL, ended VARCHAR(32) NOT NULL, duration_ms BIGINT NOT NULL, verdict TEXT NOT NULL, "
     "passed INTEGER NOT NULL, safe_state_confirmed INTEGER NOT NULL, safe_state TEXT NOT NULL, "
     "aborted_why TEXT NOT NULL, snapshot TEXT NOT NULL)"),
    ("CREATE TABLE IF NOT EXISTS test_steps (run_id VARCHAR(40) NOT NULL REFERENCES "
     "test_runs(run_id), position INTEGER NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL, "
     "verdict TEXT NOT NULL, value DOUBLE PRECISION, low DOUBLE PRECISION, high DOUBLE "
     "PRECISION, unit TEXT NOT NULL, detail TEXT NOT NULL, readings TEXT NOT NULL, duration_ms "
     "BIGINT NOT NULL, PRIMARY KEY (run_id, position))"),
    "CREATE INDEX IF NOT EXISTS test_runs_serial ON test_runs (serial)",
    "CREATE INDEX IF NOT EXISTS test_runs_plan_started ON test_runs (plan_name, started)",
    // Runs kept here for another database that could not be reached.
    ("CREATE TABLE IF NOT EXISTS pending_upload (run_id VARCHAR(40) NOT NULL, url TEXT NOT "
     "NULL, PRIMARY KEY (run_id, url))"),
};

// Gives each ResultsStore a distinct connection name; it is only ever incremented, so names are
// not reused within a process.
int connections = 0;

// A fallback text, so why is never left empty when the driver gives no message.
std::string errorOf(const QSqlError &e) {
    std::string text = e.text().trimmed().toStdString();
    return text.empty() ? "unknown database error" : text;
}

// A typed null double when has is false, so a step with no value or no limits stores SQL NULL
// rather than 0, while the bind keeps the double type.
QVariant numberOrNull(bool has, double value) {
    return has ? QVariant(value) : QVariant(QMetaType::fromType<double>());
}

// Inserts the run row, then one test_steps row per step; the caller's transaction makes a failure
// on any step undo the run row too. Bind values follow the column order of the prepared statement,
// so both must change together.
bool insertRun(QSqlDatabase &db, const TestRecord &r, std::string *why) {
    QSqlQuery q(db);
    q.prepare("INSERT INTO test_runs (run_id, plan_name, plan_version, plan_hash, serial, "
              "operator, station, port, started, ended, duration_ms, verdict, passed, "
              "safe_state_confirmed, safe_state, aborted_why, snapshot) VALUES (?, ?, ?, ?, ?, "
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The ten text columns from run_id to ended, in the statement's order.
    for (const std::string &s : {r.runId, r.planName, r.planVersion, r.planHash, r.serial,
                                 r.operatorName, r.station, r.port, r.started, r.ended})
        q.addBindValue(QString::fromStdString(s));
    q.addBindValue(static_cast<qlonglong>(r.durationMs));
    q.addBindValue(QString::fromStdString(r.verdict()));
    // passed and safe_state_confirmed go in as 0 or 1, matching their INTEGER columns on both
    // databases.
    q.addBindValue(r.passed() ? 1 : 0);
    q.addBindValue(r.safeStateConfirmed ? 1 : 0);
    q.addBindValue(QString::fromStdString(r.safeStateText));
    q.addBindValue(QString::fromStdString(r.abortedWhy));
    q.addBindValue(QString::fromStdString(r.snapshot));
    if (!q.exec()) {
        *why = errorOf(q.lastError());
        return false;
    }
    QSqlQuery step(db);
    step.prepare("INSERT INTO test_steps (run_id, position, name, kind, verdict, value, low, "
                 "high, unit, detail, readings, duration_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                 "?, ?)");
    // One prepared statement is reused for each step: twelve values are bound, then it is
    // executed.
    for (size_t i = 0; i < r.steps.size(); ++i) {
        const StepRecord &s = r.steps[i];
        QStringList readings;
        for (double v : s.readings)
            readings << QString::number(v, 'g', 10);
        step.addBindValue(QString::fromStdString(r.runId));
        // Positions count from 1 and, with the run id, form the primary key; steps[0] is position
        // 1.
        step.addBindValue(static_cast<int>(i + 1));
        step.addBindValue(QString::fromStdString(s.name));
        step.addBindValue(QString::fromStdString(s.kind));
        step.addBindValue(QString(StepVerdictText(s.verdict)));
        step.addBindValue(numberOrNull(s.hasValue, s.value));
        step.addBindValue(numberOrNull(s.hasLimits, s.low));
        step.addBindValue(numberOrNull(s.hasLimits, s.high));
        step.addBindValue(QString::fromStdString(s.unit));
        step.addBindValue(QString::fromStdString(s.detail));
        step.addBindValue(readings.isEmpty() ? QString("") : readings.join(' '));
        step.addBindValue(static_cast<qlonglong>(s.durationMs));
        if (!step.exec()) {
            *why = errorOf(step.lastError());
            return false;
        }
    }
    return true;
}

// A run as one transaction: all of it, or (rolled back) none.
bool inOneTransaction(QSqlDatabase &db, const std::function<bool(std::string *)> &work,
                      std::string *why) {
    // Begins a transaction, runs work and commits. When work returns false, the transaction is
    // rolled back and why is left as work set it; a failed commit is rolled back too.
    if (!db.transaction()) {
        *why = errorOf(db.lastError());
        return false;
    }
    if (!work(why)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *why = errorOf(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

// The rows of table for run_id in `from`, inserted as they are into `to`.
bool copyRows(QSqlDatabase &from, QSqlDatabase &to, const QString &table, const QString &runId,
              std::string *why) {
    // Reads every column of the matching rows; the INSERT then names each field, so the copy
    // follows the columns by name rather than position. A test_runs row, for example, gives
    // seventeen names and seventeen marks.
    QSqlQuery rows(from);
    rows.prepare("SELECT * FROM " + table + " WHERE run_id = ?");
    rows.addBindValue(runId);
    if (!rows.exec()) {
        *why = errorOf(rows.lastError());
        return false;
    }
    while (rows.next()) {
        QSqlRecord record = rows.record();
        QStringList names, marks;
        // names and marks are rebuilt for each row; within one table they come out the same every
        // time.
        for (int i = 0; i < record.count(); ++i) {
            names << record.fieldName(i);
            marks << "?";
        }
        QSqlQuery insert(to);
        insert.prepare("INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" +
                       marks.join(", ") + ")");
        for (int i = 0; i < record.count(); ++i)
            insert.addBindValue(record.value(i));
        if (!insert.exec()) {
            *why = errorOf(insert.lastError());
            return false;
        }
    }
    return true;
}

} // namespace

std::string DefaultResultsFile() {
    // The default SQLite file, under the user's data folder.
    return UserDataFolder() + "/results.sqlite";
}

std::string ResultsLocation::describe() const {
    if (driver == "QSQLITE")
        return file;
    return "postgresql://" + user + "@" + host + (port ? ":" + std::to_string(port) : "") + "/" +
           database;
}

bool ParseResultsLocation(const std::string &url, ResultsLocation *where, std::string *why) {
    *where = ResultsLocation{};
    where->url = url;
    // An empty url, one starting with "sqlite:", or any text without "://" is a SQLite file.
    // "runs.db" is used as a path, "sqlite:runs.db" loses its seven-character prefix, and ""
    // becomes the default file. where->url keeps the text as given, so the default location is the
    // only one whose url is empty.
    if (url.empty() || url.rfind("sqlite:", 0) == 0 || url.find("://") == std::string::npos) {
        where->driver = "QSQLITE";
        where->file = url.empty()                    ? DefaultResultsFile()
                      : url.rfind("sqlite:", 0) == 0 ? url.substr(7)
                                                     : url;
        // Only "sqlite:" with nothing after it reaches here with an empty file.
        if (where->file.empty()) {
            *why = "sqlite: needs a file, for example sqlite:results.sqlite";
            return false;
        }
        return true;
    }
    QUrl u(QString::fromStdString(url));
    // Anything else must parse as a URL with the postgresql or postgres scheme.
    if (!u.isValid() || (u.scheme() != "postgresql" && u.scheme() != "postgres")) {
        *why = "--results " + url +
               ": give a file (results.sqlite) or postgresql://USER@HOST/DATABASE";
        return false;
    }
    where->driver = "QPSQL";
    where->user = u.userName().toStdString();
    where->host = u.host().toStdString();
    QString socketFolder = QUrlQuery(u).queryItemValue("host");
    if (!socketFolder.isEmpty())
        where->host = socketFolder.toStdString();
    where->port = u.port(0);
    where->database = u.path().mid(1).toStdString();
    if (where->database.empty()) {
        *why = "--results " + url + ": name the database: postgresql://USER@HOST/DATABASE";
        return false;
    }
    return true;
}

// Each store registers under its own connection name, so two stores, such as sendPending's local
// and remote ones, can be open at once.
ResultsStore::ResultsStore() : connection_("qentool-results-" + QString::number(++connections)) {}

ResultsStore::~ResultsStore() {
    {
        // The handle lives in its own scope and is released before removeDatabase, which wants no
        // live handle to the connection.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool ResultsStore::open(const ResultsLocation &where, std::string *why) {
    // where_ is kept even when opening fails; sendPending reads it later.
    where_ = where;
    if (!QSqlDatabase::isDriverAvailable(QString::fromStdString(where.driver))) {
        *why = "the Qt SQL driver " + where.driver + " is not installed (Debian: " +
               (where.driver == "QPSQL" ? "libqt6sql6-psql" : "libqt6sql6-sqlite") + ")";
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromStdString(where.driver), connection_);
    if (where.driver == "QSQLITE") {
        // Creates the file's folder first, since SQLite makes a missing file but not missing
        // folders.
        QDir().mkpath(QFileInfo(QString::fromStdString(where.file)).absolutePath());
        db.setDatabaseName(QString::fromStdString(where.file));
    } else {
        db.setHostName(QString::fromStdString(where.host));
        // With port 0 no port is set, so the driver's default applies.
        if (where.port)
            db.setPort(where.port);
        db.setUserName(QString::fromStdString(where.user));
        db.setDatabaseName(QString::fromStdString(where.database));
        // Bounds the wait on an unreachable PostgreSQL server to five seconds.
        db.setConnectOptions("connect_timeout=5");
    }
    if (!db.open()) {
        *why = "cannot reach the results database " + where.describe() + ": " +
               errorOf(db.lastError());
        return false;
    }
    return makeSchema(why);
}

bool ResultsStore::makeSchema(std::string *why) {
    QSqlDatabase db = QSqlDatabase::database(connection_);
    // Every statement uses IF NOT EXISTS, so running them on each open leaves an existing database
    // as it is. MAX(version) is NULL on a fresh table and is read as 0, and then the current
    // version is inserted. A higher version refuses the database; a lower nonzero one is accepted
    // unchanged.
    return inOneTransaction(
        db,
        [&](std::string *error) {
            QSqlQuery q(db);
            for (const char *statement : SCHEMA)
                if (!q.exec(statement)) {
                    *error = errorOf(q.lastError());
                    return false;
                }
            if (!q.exec("SELECT MAX(version) FROM qentool_schema") || !q.next()) {
                *error = errorOf(q.lastError());
                return false;
            }
            int version = q.value(0).isNull() ? 0 : q.value(0).toInt();
            if (version > RESULTS_SCHEMA_VERSION) {
                *error =
                    "its schema (version " + std::to_string(version) + ") is a newer qentool's";
                return false;
            }
            if (version == 0 && !q.exec("INSERT INTO qentool_schema (version) VALUES (" +
                                        QString::number(RESULTS_SCHEMA_VERSION) + ")")) {
                *error = errorOf(q.lastError());
                return false;
            }
            return true;
        },
        why);
}

bool ResultsStore::save(const TestRecord &record, std::string *why) {
    QSqlDatabase db = QSqlDatabase::database(connection_);
    return inOneTransaction(
        db, [&](std::string *error) { return insertRun(db, record, error); }, why);
}

bool ResultsStore::keepForLater(const TestRecord &record, const std::string &url,
                                std::string *why) {
    QSqlDatabase db = QSqlDatabase::database(connection_);
    // The run and its pending_upload row share one transaction, so neither is kept without the
    // other. Keeping a run whose run_id is already stored fails on the test_runs key.
    return inOneTransaction(
        db,
        [&](std::string *error) {
            if (!insertRun(db, record, error))
                return false;
            QSqlQuery q(db);
            q.prepare("INSERT INTO pending_upload (run_id, url) VALUES (?, ?)");
            q.addBindValue(QString::fromStdString(record.runId));
            q.addBindValue(QString::fromStdString(url));
            if (!q.exec()) {
                *error = errorOf(q.lastError());
                return false;
            }
            return true;
        },
        why);
}

int ResultsStore::sendPending(std::string *why) {
    // On the default local database itself there is nothing to send.
    if (where_.driver == "QSQLITE" && where_.url.empty())
        return 0; // the local database itself
    ResultsStore local;
    ResultsLocation here;
    ParseResultsLocation("", &here, why);
    // When the default file does not exist, nothing was ever kept, and 0 is returned without
    // creating it.
    if (!QFileInfo::exists(QString::fromStdString(here.file)) || !local.open(here, why))
        return 0;
    QSqlDatabase from = QSqlDatabase::database(local.connection_);
    QSqlDatabase to = QSqlDatabase::database(connection_);
    QSqlQuery pending(from);
    pending.prepare("SELECT run_id FROM pending_upload WHERE url = ?");
    pending.addBindValue(QString::fromStdString(where_.url));
    if (!pending.exec()) {
        *why = errorOf(pending.lastError());
        return 0;
    }
    // All run ids are read out before any run is copied or any pending row is deleted.
    QStringList runs;
    while (pending.next())
        runs << pending.value(0).toString();
    int sent = 0;
    for (const QString &run : runs) {
        // Each run goes over in its own transaction on the target, with the run row before its
        // steps, which reference it. The first failure stops the loop and leaves that run and any
        // later ones pending; the count covers only the runs copied.
        bool copied = inOneTransaction(
            to,
            [&](std::string *error) {
                return copyRows(from, to, "test_runs", run, error) &&
                       copyRows(from, to, "test_steps", run, error);
            },
            why);
        if (!copied)
            break;
        // A pending row is deleted only after its copy has committed; the run and its steps stay
        // in the local tables.
        QSqlQuery done(from);
        done.prepare("DELETE FROM pending_upload WHERE run_id = ? AND url = ?");
        done.addBindValue(run);
        done.addBindValue(QString::fromStdString(where_.url));
        done.exec();
        ++sent;
    }
    return sent;
}

QSqlDatabase ResultsStore::database() const {
    return QSqlDatabase::database(connection_);
}

long long ResultsStore::runCount() {
    QSqlQuery q(QSqlDatabase::database(connection_));
    // -1 when the count cannot be read, a value no real count can take.
    return q.exec("SELECT COUNT(*) FROM test_runs") && q.next() ? q.value(0).toLongLong() : -1;
}

std::vector<std::string> KeepTestRun(const TestRecord &record, const std::string &url,
                                     bool reachable) {
    ResultsLocation where;
    // why starts as the reason for an unreachable database, because when reachable is false
    // neither open nor save runs to set it.
    std::string why = "it could not be reached when the run began";
    if (!ParseResultsLocation(url, &where, &why))
        return {why};
    // Out of reach before the run: not waited for again (a connection time-out each time).
    ResultsStore store;
    // The && chain stops at the first step that fails, leaving that step's message in why.
    if (reachable && store.open(where, &why) && store.save(record, &why))
        return {"Results saved to " + where.describe()};
    std::vector<std::string> said = {"The results could not be saved to " + where.describe() +
                                     ": " + why};
    // When the failing database is the default local one, there is no other place to keep the run.
    if (where.driver == "QSQLITE" && where.url.empty())
        return said;
    ResultsLocation local;
    ParseResultsLocation("", &local, &why);
    ResultsStore kept;
    // The run goes into the default local file, tagged with the url as given; sendPending later
    // matches this against where_.url of a store opened at that url.
    if (kept.open(local, &why) && kept.keepForLater(record, where.url, &why))
        said.push_back("Kept in " + local.describe() + "; sent to " + where.describe() +
                       " when it can be reached again");
    else
        said.push_back("Not kept locally either: " + why);
    return said;
}

ResultsReach ReachResultsDatabase(const std::string &url) {
    ResultsLocation where;
    std::string why;
    // A text that does not parse is reported as not reached.
    if (!ParseResultsLocation(url, &where, &why))
        return {false, {why}};
    ResultsStore store;
    if (!store.open(where, &why))
        return {false,
                {"Note: " + why + "; this run will be kept locally and sent when it is back"}};
    // An empty result, reached with no lines, means reachable with nothing sent; a failure inside
    // sendPending adds no line.
    if (int sent = store.sendPending(&why); sent > 0)
        return {true,
                {"Sent " + std::to_string(sent) + " run(s) kept locally to " + where.describe()}};
    return {};
}
