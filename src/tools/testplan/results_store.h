// The results database: every test run, with its steps and the readings behind them,
// written in one transaction (never half a run). SQLite in the data folder by default
// ($XDG_DATA_HOME/qentool/results.sqlite), or a shared PostgreSQL so a line of stations
// keeps one history. The schema is the program's: created, and its version kept, by it.
// A run the chosen database cannot take is kept in the local one and sent the next time
// that database is reached.
#pragma once

#include "tools/testplan/test_record.h"

#include <QSqlDatabase>
#include <QString>

#include <string>
#include <vector>

constexpr int RESULTS_SCHEMA_VERSION = 1;

struct ResultsLocation {
    std::string driver; // "QSQLITE" or "QPSQL"
    std::string file;   // SQLite: the database file
    std::string host;   // PostgreSQL: a host name, or a folder holding its Unix socket
    int port = 0;
    std::string user;
    std::string database;
    std::string url; // as given ("" for the default)
    std::string describe() const;
};

// "" (the default SQLite file), a path, sqlite:PATH, or
// postgresql://USER@HOST[:PORT]/DB (postgresql://USER@/DB?host=/run/postgresql for a
// Unix socket). false with why for anything else.
bool ParseResultsLocation(const std::string &url, ResultsLocation *where, std::string *why);

class ResultsStore {
  public:
    ResultsStore();
    ~ResultsStore();
    ResultsStore(const ResultsStore &) = delete;
    ResultsStore &operator=(const ResultsStore &) = delete;

    // Connects (and makes the schema where there is none): false with why.
    bool open(const ResultsLocation &where, std::string *why);
    // One run, whole or not at all.
    bool save(const TestRecord &record, std::string *why);
    // Runs kept locally for this database while it could not be reached, sent now: how
    // many went ("" or why they could not).
    int sendPending(std::string *why);
    // Kept locally to be sent to `url` later.
    bool keepForLater(const TestRecord &record, const std::string &url, std::string *why);
    // How many runs the database holds.
    long long runCount();
    const ResultsLocation &where() const { return where_; }
    // The connection, for the queries (tools/testplan/results_query.h).
    QSqlDatabase database() const;

  private:
    bool makeSchema(std::string *why);
    QString connection_;
    ResultsLocation where_;
};

// The default SQLite file.
std::string DefaultResultsFile();

// The run kept: in the database at url (unless it was found out of reach before the run),
// or else in the local one, to be sent later. What happened, a line each, for the operator.
std::vector<std::string> KeepTestRun(const TestRecord &record, const std::string &url,
                                     bool reachable = true);

struct ResultsReach {
    bool reached = true;
    std::vector<std::string> lines; // what to tell the operator (none when all is well)
};
// Before a run: whether the database at url can be reached (and the runs kept locally for
// it sent).
ResultsReach ReachResultsDatabase(const std::string &url);
