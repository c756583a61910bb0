// End-of-line test plans run by the real qentool (--test) against the simulator: the
// example plan passing, and failing on each defect at the step that names it; the safe
// state read back from the simulator after a pass, a fail, SIGINT and a pulled cable, and
// "UNIT LEFT IN TEST MODE" when the unit will not leave it; every run in the results
// database, and as a JUnit file a parser reads back.
#include "sim/simulator.h"
#include "support/full_disk.h"
#include "support/postgres_server.h"
#include "support/program.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

const std::string END_OF_LINE = std::string(PLANS_DIR) + "/end_of_line.json";

class TestPlanRuns : public ::testing::Test {
  protected:
    void SetUp() override {
        qensim::Options options;
        options.lineTiming = true;
        options.link = file("tty");
        sim = std::make_unique<qensim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
    }
    std::string file(const char *name) const { return dir.filePath(name).toStdString(); }
    pid_t start(const std::string &plan, const std::string &serial,
                std::string results = "") const {
        if (results.empty())
            results = file("results.sqlite");
        return StartProgram(QENTOOL_PATH,
                            {"--port", file("tty"), "--test", plan, "--serial", serial,
                             "--operator", "ann", "--junit", file("run.xml"), "--report",
                             file("run.pdf"), "--results", results},
                            EnvironmentWith({"XDG_DATA_HOME=" + file("data"), "LANG=C.UTF-8"},
                                            {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}),
                            file("output.txt"));
    }
    ProgramRun run(const std::string &plan, const std::string &serial,
                   const std::string &results = "") const {
        return FinishProgram(start(plan, serial, results), file("output.txt"));
    }
    // The simulator holds the safe state: normal run, test enable off, set-points 0.
    bool safe() const {
        for (int address : {2650, 2651, 2652, 2656, 2657, 2659, 2660, 2661, 2658, 2662})
            if (sim->reg(address) != 0)
                return false;
        return true;
    }
    // Waits until the job's output has text in it.
    bool outputShows(const std::string &text, int timeoutMs = 20000) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            QFile out(QString::fromStdString(file("output.txt")));
            if (out.open(QIODevice::ReadOnly) && out.readAll().contains(text.c_str()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<qensim::Simulator> sim;
};

TEST_F(TestPlanRuns, TheEndOfLinePlanPassesAndIsKept) {
    ProgramRun r = run(END_OF_LINE, "SN-1");
    std::printf("%s\n", r.output.c_str());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("RESULT: PASS  (SN-1)"), std::string::npos);
    EXPECT_NE(r.output.find("safe state verified"), std::string::npos);
    EXPECT_TRUE(safe());

    // The database: the run and its 18 steps, each with its verdict; the readings behind a
    // measurement.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(dir.filePath("results.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT serial, operator, verdict, plan_name, safe_state_confirmed, "
                           "run_id FROM test_runs"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "SN-1");
        EXPECT_EQ(q.value(1).toString(), "ann");
        EXPECT_EQ(q.value(2).toString(), "PASS");
        EXPECT_EQ(q.value(3).toString(), "end of line");
        EXPECT_EQ(q.value(4).toInt(), 1);
        QString runId = q.value(5).toString();
        EXPECT_FALSE(q.next());
        ASSERT_TRUE(q.exec("SELECT COUNT(*), SUM(verdict = 'pass') FROM test_steps"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 18);
        EXPECT_EQ(q.value(1).toInt(), 18);
        ASSERT_TRUE(q.exec("SELECT value, low, high, unit, readings FROM test_steps WHERE name = "
                           "'D current over 1 s'"));
        ASSERT_TRUE(q.next());
        EXPECT_NEAR(q.value(0).toDouble(), 10, 0.3);
        EXPECT_EQ(q.value(3).toString(), "A");
        EXPECT_GE(q.value(4).toString().split(' ').size(), 10);
        db.close();
        EXPECT_FALSE(runId.isEmpty());
    }
    QSqlDatabase::removeDatabase("check");

    // The PDF, as pdftotext reads it.
    std::string text = file("run.txt");
    ASSERT_EQ(std::system(("pdftotext -raw '" + file("run.pdf") + "' '" + text + "'").c_str()), 0);
    QFile pdfText(QString::fromStdString(text));
    ASSERT_TRUE(pdfText.open(QIODevice::ReadOnly));
    QString report = QString::fromUtf8(pdfText.readAll()).simplified(); // lines as words
    for (const char *expected : {"Test report: SN-1", "PASS", "end of line 1.0", "ann",
                                 "D current over 1 s", "9.7 to 10.3 A", "safe state verified"})
        EXPECT_TRUE(report.contains(expected)) << expected << "\n" << report.toStdString();

    // The JUnit file, read by a parser: a test case a step, and the safe state's.
    QFile xml(dir.filePath("run.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&xml);
    int cases = 0, failures = 0;
    QString suite, serial;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("testsuite"))
            suite = reader.attributes().value("name").toString();
        if (reader.name() == QLatin1String("testcase"))
            ++cases;
        if (reader.name() == QLatin1String("failure") || reader.name() == QLatin1String("error"))
            ++failures;
        if (reader.name() == QLatin1String("property") &&
            reader.attributes().value("name") == QLatin1String("serial"))
            serial = reader.attributes().value("value").toString();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(suite, "end of line");
    EXPECT_EQ(cases, 19);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(serial, "SN-1");
}

// Each defect fails the plan at the step that names it, with its figure, and the unit is
// left safe; a unit that will not leave test mode is said to be left in it.
TEST_F(TestPlanRuns, EachDefectFailsAtItsStep) {
    struct Case {
        qensim::Controller::Defects defect;
        int status;
        const char *says;
    };
    qensim::Controller::Defects hall, offset, unsafe;
    hall.hallStuck = 3;
    offset.currentOffsetA = 2.5;
    unsafe.noSafeState = true;
    const Case cases[] = {
        {hall, 1,
         "[ 5/18] Hall sensors in order .............. FAIL  the six hall positions did "
         "not pass in order within 5000 ms"},
        {offset, 1,
         "[10/18] D current settles at 10 A .......... FAIL  did not settle within "
         "3000 ms: last 12."},
        {unsafe, 7, "RESULT: PASS — UNIT LEFT IN TEST MODE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        sim->setDefects(c.defect);
        ProgramRun r = run(END_OF_LINE, "SN-2");
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        if (c.status == 7) {
            EXPECT_NE(r.output.find("2650 Hall angle test reads 1"), std::string::npos) << r.output;
            EXPECT_EQ(sim->reg(2650), 1);
        } else {
            EXPECT_NE(r.output.find("safe state verified"), std::string::npos) << r.output;
            EXPECT_TRUE(safe());
        }
        sim->setDefects({});
        sim->setReg(2650, 0);
    }
}

// Stopped in the middle of a step, by SIGINT, SIGTERM or a pulled cable: the unit is put
// back in its safe state (after the cable's return) and that is said.
TEST_F(TestPlanRuns, StoppedOrCutOffTheUnitIsLeftSafe) {
    for (auto [signal, status, name] :
         {std::tuple{SIGINT, 130, "SIGINT"}, std::tuple{SIGTERM, 143, "SIGTERM"}}) {
        SCOPED_TRACE(name);
        pid_t job = start(END_OF_LINE, "SN-3");
        ASSERT_TRUE(outputShows("Test enable on ....")) << "never reached test mode";
        EXPECT_EQ(sim->reg(2650), 1);
        kill(job, signal);
        ProgramRun stopped = FinishProgram(job, file("output.txt"));
        EXPECT_EQ(stopped.status, status) << stopped.output;
        EXPECT_NE(stopped.output.find(std::string("aborted  stopped by ") + name),
                  std::string::npos)
            << stopped.output;
        EXPECT_NE(stopped.output.find("safe state verified"), std::string::npos) << stopped.output;
        EXPECT_NE(stopped.output.find("RESULT: ABORTED"), std::string::npos);
        EXPECT_TRUE(safe());
    }

    pid_t job = start(END_OF_LINE, "SN-4");
    ASSERT_TRUE(outputShows("Test enable on ...."));
    sim->unplug();
    ASSERT_TRUE(outputShows("The port was lost"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(sim->reg(2650), 1); // nothing could reach it meanwhile
    sim->replug();
    ProgramRun cut = FinishProgram(job, file("output.txt"));
    EXPECT_EQ(cut.status, 4) << cut.output;
    EXPECT_NE(cut.output.find("port back: safe state verified"), std::string::npos) << cut.output;
    EXPECT_TRUE(safe());
}

// A line's shared PostgreSQL: a run made while it is away is kept locally and sent with
// the next run once it is back; both are there, whole.
TEST_F(TestPlanRuns, ResultsReachASharedPostgresOrWaitForIt) {
    PostgresServer postgres;
    std::string error;
    ASSERT_TRUE(postgres.start(&error)) << error;
    postgres.stop();
    const std::string plan = std::string(PLANS_DIR) + "/bench_check.json";
    ProgramRun away = run(plan, "SN-6", postgres.url());
    EXPECT_EQ(away.status, 0) << away.output;
    EXPECT_NE(away.output.find("Note: cannot reach the results database"), std::string::npos)
        << away.output;
    EXPECT_NE(away.output.find("when it can be reached again"), std::string::npos) << away.output;

    ASSERT_TRUE(postgres.start(&error)) << error;
    ProgramRun back = run(plan, "SN-7", postgres.url());
    EXPECT_EQ(back.status, 0) << back.output;
    EXPECT_NE(back.output.find("Sent 1 run(s) kept locally"), std::string::npos) << back.output;
    EXPECT_NE(back.output.find("Results saved to postgresql://"), std::string::npos) << back.output;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "shared");
        db.setHostName(QString::fromStdString(postgres.folder()));
        db.setUserName("qentool");
        db.setDatabaseName("postgres");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT serial, (SELECT COUNT(*) FROM test_steps s WHERE s.run_id = "
                           "r.run_id) FROM test_runs r ORDER BY serial"));
        std::vector<std::string> runs;
        while (q.next())
            runs.push_back(q.value(0).toString().toStdString() + " " +
                           q.value(1).toString().toStdString());
        EXPECT_EQ(runs, (std::vector<std::string>{"SN-6 7", "SN-7 7"}));
        db.close();
    }
    QSqlDatabase::removeDatabase("shared");
}

// The run's report and JUnit file onto a full disk: the files there before are left whole,
// and the job does not end as a success.
TEST_F(TestPlanRuns, FilesAFullDiskCannotTakeLeaveTheOldOnesAndFail) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("full"));
    FullDisk disk(file("full"));
    std::string xml = file("full") + "/run.xml", pdf = file("full") + "/run.pdf";
    for (const std::string &path : {xml, pdf}) {
        QFile old(QString::fromStdString(path));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old file\n");
    }
    disk.fill(0);
    ProgramRun r = FinishProgram(
        StartProgram(QENTOOL_PATH,
                     {"--port", file("tty"), "--test", std::string(PLANS_DIR) + "/bench_check.json",
                      "--junit", xml, "--report", pdf, "--results", file("results.sqlite")},
                     EnvironmentWith({"XDG_DATA_HOME=" + file("data")},
                                     {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}),
                     file("output.txt")),
        file("output.txt"));
    EXPECT_EQ(r.status, 6) << r.output;
    for (const std::string &path : {xml, pdf}) {
        QFile kept(QString::fromStdString(path));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "the old file\n") << path;
    }
    EXPECT_TRUE(safe());
}

TEST_F(TestPlanRuns, ABadPlanSendsNothing) {
    QFile plan(dir.filePath("bad.json"));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write("{\"format\": \"qentool-test-plan\", \"format_version\": 1, \"name\": \"x\",\n"
               "\"version\": \"1\", \"steps\": [\n"
               "  {\"name\": \"store\", \"write\": 2655, \"value\": 1}]}");
    plan.close();
    size_t before = sim->requests().size();
    ProgramRun r = run(file("bad.json"), "SN-5");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(file("bad.json") + ":3:30: a plan stores the parameters"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(sim->requests().size(), before);
}

} // namespace
