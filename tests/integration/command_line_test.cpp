// qentool's command-line jobs as a script runs them: the real program, headless, against
// the simulator; their exit statuses and one-line results.
#include "sim/simulator.h"
#include "support/program.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using JobRun = ProgramRun;

// Starts qentool with args, no display at all, its output into outputPath; its pid.
pid_t startQentool(const std::vector<std::string> &args, const std::string &outputPath,
                   std::vector<std::string> environment = {}) {
    // The snapshots a restore keeps go beside the output, not into the user's folder.
    std::string data = outputPath.substr(0, outputPath.find_last_of('/')) + "/data";
    bool dataGiven = false;
    for (const std::string &e : environment)
        dataGiven = dataGiven || e.rfind("XDG_DATA_HOME=", 0) == 0;
    if (!dataGiven)
        environment.push_back("XDG_DATA_HOME=" + data);
    return StartProgram(
        QENTOOL_PATH, args,
        EnvironmentWith(environment, {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}),
        outputPath);
}

JobRun finish(pid_t pid, const std::string &outputPath) {
    return FinishProgram(pid, outputPath);
}

JobRun qentool(const std::vector<std::string> &args, const std::string &outputPath,
               std::vector<std::string> environment = {}) {
    return finish(startQentool(args, outputPath, std::move(environment)), outputPath);
}

// The text of a PDF, as pdftotext reads it.
std::string PdfText(const std::string &pdf) {
    std::string out = pdf + ".txt";
    std::string command = "pdftotext -raw '" + pdf + "' '" + out + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    QFile f(QString::fromStdString(out));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        qensim::Options options;
        options.lineTiming = true;
        options.link = dir.filePath("tty").toStdString();
        sim = std::make_unique<qensim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
    }
    JobRun run(std::vector<std::string> args, std::vector<std::string> environment = {}) {
        // What the user chose before (the language) is not this test's.
        environment.push_back("XDG_CONFIG_HOME=" + dir.filePath("config").toStdString());
        return qentool(args, dir.filePath("output.txt").toStdString(), std::move(environment));
    }
    std::string file(const char *name) { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
    std::unique_ptr<qensim::Simulator> sim;
};

TEST_F(CommandLine, BackupCompareRestoreRecord) {
    std::string port = sim->devicePath();
    JobRun backup = run({"--port", port, "--backup", file("saved.json")});
    ASSERT_EQ(backup.status, 0) << backup.output;
    EXPECT_NE(backup.output.find("Saved 70 parameters to "), std::string::npos) << backup.output;

    JobRun same = run({"--port", port, "--compare", file("saved.json")});
    EXPECT_EQ(same.status, 0) << same.output;
    EXPECT_NE(same.output.find("0 of 70 parameters differ"), std::string::npos);

    sim->setReg(2550, 61);
    JobRun differs = run({"--port", port, "--compare", file("saved.json")});
    EXPECT_EQ(differs.status, 1) << differs.output;
    EXPECT_NE(differs.output.find("differs: 2550 Over volt: file 60.00 V, controller 61.00 V"),
              std::string::npos)
        << differs.output;

    sim->refuseWrites(2550);
    JobRun refused = run({"--port", port, "--restore", file("saved.json"), "--store"});
    EXPECT_EQ(refused.status, 5) << refused.output;
    EXPECT_NE(refused.output.find("2550 Over volt = 60.00 V: refused by the controller "
                                  "(illegal data value)"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(sim->writesTo(2655), 0); // nothing stored after a refusal

    sim->refuseWrites(2550, false);
    JobRun restored = run({"--port", port, "--restore", file("saved.json")});
    EXPECT_EQ(restored.status, 0) << restored.output;
    EXPECT_EQ(sim->reg(2550), 60);

    JobRun record = run({"--port", port, "--record", file("ride.csv"), "--seconds", "2"});
    EXPECT_EQ(record.status, 0) << record.output;
    EXPECT_NE(record.output.find("Recorded "), std::string::npos) << record.output;
    QFile csv(dir.filePath("ride.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_GE(csv.readAll().count('\n'), 3); // the header and some readings
}

TEST_F(CommandLine, FailuresEndWithTheirStatusAndSayWhy) {
    QFile bad(dir.filePath("bad.json"));
    bad.open(QIODevice::WriteOnly);
    bad.write("{\"format\": \"qentool-parameters\", \"version\": 1, \"registers\": "
              "[{\"address\": 2550, \"raw\": 70000}]}");
    bad.close();
    // Values the registers hold, but their rows refuse: a range, two rings' choices, a switch.
    QFile hostile(dir.filePath("hostile.json"));
    hostile.open(QIODevice::WriteOnly);
    hostile.write("{\"format\": \"qentool-parameters\", \"version\": 1, \"registers\": ["
                  "{\"address\": 2629, \"raw\": 1000}, {\"address\": 2591, \"raw\": 9},"
                  "{\"address\": 2635, \"raw\": 77}, {\"address\": 2590, \"raw\": 5},"
                  "{\"address\": 2551, \"raw\": 31}]}");
    hostile.close();
    std::string port = sim->devicePath();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *says;
    };
    const Case cases[] = {
        {{"--backup", file("x.json")}, 2, "a job needs the controller's port"},
        {{"--port", port, "--record", file("x.csv")}, 2, "--record needs --seconds"},
        {{"--port", port, "--restore", file("bad.json")},
         2,
         "register 2550 (Over volt): raw value 70000 does not fit"},
        {{"--port", file("no-such-tty"), "--backup", file("x.json")}, 3, "cannot open "},
        // Checked before the port is opened: no port needed to be told.
        {{"--port", file("no-such-tty"), "--compare", file("bad.json")}, 2, "does not fit"},
        {{"--port", port, "--compare", file("fifo")}, 2, "is a FIFO (named pipe), not a"},
        {{"--port", port, "--restore", "/dev/zero"}, 2, "/dev/zero is a device"},
        {{"--port", port, "--backup", file("fifo")}, 2, "only a regular file is saved to"},
        {{"--port", port, "--record", file("fifo"), "--seconds", "1"}, 2, "is a FIFO"},
        {{"--port", port, "--set", "2609=11"},
         2,
         "2609 Throttle max volt: 11 V does not fit this register: -5.00 to 5.00 V; nothing "
         "sent"},
        {{"--port", port, "--set", "hall fixed angle=400"}, 2, "outside this parameter's range"},
        {{"--port", port, "--restore", file("hostile.json")},
         2,
         "4 values cannot be written to the controller; nothing sent:\n"
         "  2629 hall fixed angle: 1000 is outside this parameter's range: 0 to 359\n"
         "  2591 Ebrake Mode: 9 is not one of this parameter's choices: 0 No ebrake, 1 "
         "Ebrake-switch, 2 Ebrake-throttle\n"
         "  2635 Speed limit mode select: 77 is not one of this parameter's choices"},
        {{"--port", port, "--restore", file("hostile.json")},
         2,
         "  2590 General brake: 5 is not 0 or 1"},
        // A switch takes 0 or 1, a command register too.
        {{"--port", port, "--set", "2590=5"}, 2, "2590 General brake: 5 is not 0 or 1"},
        {{"--port", port, "--set", "2574=7"}, 2, "7 is not 0 or 1"},
        {{"--port", port, "--set", "2654=2"}, 2, "2 is not 0 or 1"},
        {{"--port", port, "--set", "2591=1.5"}, 2, "1.5 is not one of this parameter's choices"},
        {{"--port", port, "--set", "2549=0x2A"}, 2, "\"0x2A\" is not a decimal number"},
        {{"--port", port, "--set", "Over volt=500"},
         2,
         "2550 Over volt: 500 V is outside the usual 20–100 V for Over volt; nothing sent (add "
         "--force to write it all the same)"},
        {{"--port", port, "--record", file("x.csv"), "--seconds", "1", "--csv-locale", "xx_YY"},
         2,
         "--csv-locale xx_YY: no such locale"},
        {{"--port", port, "--get", "测试给定电压VD"}, 2, "names 2 registers"},
        {{"--port", port, "--get", "2563"}, 2, "no register 2563"},
        // --find says what stands at a path that is no serial device.
        {{"--port", file("bad.json"), "--find"},
         3,
         "bad.json: a regular file, not a serial device"},
        {{"--port", dir.path().toStdString(), "--find"}, 3, ": a directory, not a serial device"},
        {{"--port", file("missing"), "--find"}, 3, "missing: nothing there: no such device"},
        {{"--port", "/dev/null", "--find"},
         3,
         "/dev/null: a device of the kind \"mem\", not a serial"},
    };
    mkfifo(file("fifo").c_str(), 0600);
    for (const auto &c : cases) {
        JobRun r = run(c.args);
        SCOPED_TRACE(c.says);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    for (int address : {2550, 2629, 2591, 2635, 2590, 2551, 2574, 2654, 2549})
        EXPECT_EQ(sim->writesTo(address), 0) << address; // nothing written from a bad file
    EXPECT_EQ(sim->writesTo(2609), 0);                   // nor a value that does not fit
    EXPECT_FALSE(sim->unlocked()); // nothing sent at all, not even the password
    sim->setFault(qensim::Fault::Silent);
    JobRun silent = run({"--port", port, "--backup", file("x.json")});
    EXPECT_EQ(silent.status, 4) << silent.output;
    EXPECT_NE(silent.output.find("does not answer within 10 s"), std::string::npos);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.json")));
}

// A job whose port is lost says so at once and ends with status 4; a recording keeps its
// rows and counts them.
TEST_F(CommandLine, ALostPortEndsTheJob) {
    std::string out = file("lost.txt");
    pid_t pid = startQentool(
        {"--port", sim->devicePath(), "--fast", "--record", file("ride.csv"), "--seconds", "30"},
        out);
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 200 && sim->requestsSeen() < 40; ++i)
        usleep(50000);
    ASSERT_GE(sim->requestsSeen(), 40) << "the job never got going";
    auto pulled = std::chrono::steady_clock::now();
    sim->unplug();
    JobRun lost = finish(pid, out);
    EXPECT_LT(std::chrono::steady_clock::now() - pulled, std::chrono::seconds(2));
    EXPECT_EQ(lost.status, 4) << lost.output;
    EXPECT_NE(lost.output.find("the port was lost"), std::string::npos) << lost.output;
    EXPECT_NE(lost.output.find("Recorded "), std::string::npos) << lost.output;
}

// One parameter, in the page's units, both ways.
TEST_F(CommandLine, GetAndSetOneParameter) {
    std::string port = sim->devicePath();
    JobRun set = run({"--port", port, "--set", " THROTTLE max volt =3.2"});
    EXPECT_EQ(set.status, 0) << set.output;
    EXPECT_NE(set.output.find("2609 Throttle max volt = 3.20 V written (raw 20970)"),
              std::string::npos)
        << set.output;
    EXPECT_EQ(sim->reg(2609), 20970);
    JobRun get = run({"--port", port, "--get", "2609"});
    EXPECT_EQ(get.status, 0) << get.output;
    EXPECT_NE(get.output.find("2609 Throttle max volt = 3.20 V (raw 20970)"), std::string::npos)
        << get.output;
    // Blanks around the value as around the name; a value finer than the row shows, noted.
    JobRun blanks = run({"--port", port, "--set", "2549= 43 "});
    EXPECT_EQ(blanks.status, 0) << blanks.output;
    JobRun finer = run({"--port", port, "--set", "2608=4.0001"});
    EXPECT_EQ(finer.status, 0) << finer.output;
    EXPECT_NE(finer.output.find("; 4.0001 sent as 4.00"), std::string::npos) << finer.output;
    // Outside the usual range only with --force.
    JobRun forced = run({"--port", port, "--set", "Over volt=500", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.output;
    EXPECT_EQ(sim->reg(2550), 500);
    // The command registers clear themselves: judged by the echo, and what they did said.
    JobRun factory = run({"--port", port, "--set", "2654=1"});
    EXPECT_EQ(factory.status, 0) << factory.output;
    EXPECT_NE(factory.output.find("2654 Restore factory settings: factory settings restored: "),
              std::string::npos)
        << factory.output;
    EXPECT_NE(factory.output.find(" parameters changed"), std::string::npos) << factory.output;
    EXPECT_EQ(sim->reg(2550), 60);
    JobRun store = run({"--port", port, "--set", "2655=1"});
    EXPECT_EQ(store.status, 0) << store.output;
    EXPECT_NE(store.output.find("2655 Parameter store: parameters stored"), std::string::npos)
        << store.output;
    sim->refuseWrites(2609);
    JobRun refused = run({"--port", port, "--set", "2609=1"});
    EXPECT_EQ(refused.status, 5) << refused.output;
    EXPECT_NE(refused.output.find("refused by the controller (illegal data value)"),
              std::string::npos)
        << refused.output;
}

// SIGINT or SIGTERM ends a job within a second and says so; a recording keeps every row
// written so far, each of them whole.
TEST_F(CommandLine, AskedToEndItEndsAtOnce) {
    std::string port = sim->devicePath(), out = file("interrupted.txt");
    pid_t pid = startQentool(
        {"--port", port, "--fast", "--record", file("ride.csv"), "--seconds", "30"}, out);
    ASSERT_GT(pid, 0);
    QFile csv(dir.filePath("ride.csv"));
    auto rows = [&] {
        QFile f(dir.filePath("ride.csv"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    };
    for (int i = 0; i < 200 && rows() < 10; ++i)
        usleep(50000);
    ASSERT_GE(rows(), 10);
    auto asked = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    JobRun stopped = finish(pid, out);
    auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(stopped.status, 130) << stopped.output;
    EXPECT_NE(stopped.output.find("Stopped after "), std::string::npos) << stopped.output;
    EXPECT_NE(stopped.output.find("stopped by SIGINT"), std::string::npos) << stopped.output;
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_TRUE(lines.back().isEmpty()); // the last row ends with its line end
    lines.removeLast();
    int columns = static_cast<int>(lines.front().count(',')); // the header's
    for (const QByteArray &line : lines)
        EXPECT_EQ(line.count(','), columns) << line.toStdString();
    EXPECT_NE(stopped.output.find("recorded " + std::to_string(lines.size() - 1) + " readings"),
              std::string::npos)
        << stopped.output;
}

// --find names each port's answer; --port auto takes the first that answered. A silent
// port gets the password and one read of the first table, nothing more; a port another
// program holds is named and not opened.
TEST_F(CommandLine, FindsTheControllerAndLeavesOtherPortsAlone) {
    qensim::Options options;
    options.lineTiming = true;
    options.link = file("silent");
    qensim::Simulator silent(options);
    std::string error;
    ASSERT_TRUE(silent.start(&error)) << error;
    silent.setFault(qensim::Fault::Silent);
    std::string live = sim->devicePath(), quiet = silent.devicePath();

    JobRun found = run({"--port", quiet, "--port", live, "--find"});
    EXPECT_EQ(found.status, 0) << found.output;
    EXPECT_NE(found.output.find(quiet + ": no answer"), std::string::npos) << found.output;
    EXPECT_NE(found.output.find(live + ": controller answered"), std::string::npos);

    JobRun backup =
        run({"--port", quiet, "--port", live, "--port", "auto", "--backup", file("auto.json")});
    EXPECT_EQ(backup.status, 0) << backup.output;
    EXPECT_NE(backup.output.find("Saved 70 parameters"), std::string::npos) << backup.output;
    EXPECT_NE(backup.output.find("The controller answers on " + live), std::string::npos);

    // Two probes reached the silent one: each the password and one read of table one.
    std::vector<qensim::Request> seen = silent.requests();
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < seen.size(); ++i) {
        bool password = i % 2 == 0;
        EXPECT_EQ(seen[i].function, password ? 6 : 3);
        EXPECT_EQ(seen[i].address, password ? 5185 : 2548);
        EXPECT_EQ(seen[i].countOrValue, password ? 0x5D00 : 15); // 2548-2562
    }

    // Held by this process: named, never opened; none answering is status 3.
    int held = ::open(quiet.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    JobRun none = run({"--port", quiet, "--port", "auto", "--get", "2550"});
    ::close(held);
    EXPECT_EQ(none.status, 3) << none.output;
    EXPECT_NE(none.output.find(quiet + ": in use by "), std::string::npos) << none.output;
    EXPECT_NE(none.output.find("(pid " + std::to_string(getpid()) + ")"), std::string::npos);
    EXPECT_NE(none.output.find("no controller answered; tried "), std::string::npos);
    EXPECT_EQ(silent.requests().size(), 4u);
}

// The jobs speak the user's language: in English no Chinese is left in a report, a register
// is found by its English label as by the original, and a ring's value comes with its words.
TEST_F(CommandLine, EnglishLabelsAndWords) {
    const std::vector<std::string> english = {"LANG=en_GB.UTF-8",
                                              "LANGUAGE=", "LC_ALL=", "LC_MESSAGES="};
    std::string port = sim->devicePath();
    sim->setReg(2660, 1234);
    const struct {
        const char *name;
        const char *says;
    } gets[] = {
        {"Test set-point voltage VQ", "2660 Test set-point voltage VQ = "},
        {"mask hall faults", "2662 Mask HALL faults = 0: No (raw 0)"},
        {"2591", "2591 Ebrake Mode = 1: Ebrake-switch (raw 1)"},
    };
    for (const auto &get : gets) {
        JobRun r = run({"--port", port, "--get", get.name}, english);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(get.says), std::string::npos) << r.output;
    }
    // In the original language the English label still finds it; the two rows of one
    // label carry their register.
    JobRun original = run({"--port", port, "--get", "Test set-point voltage VQ"}, {"LANG=C"});
    EXPECT_NE(original.output.find("2660 测试给定电压VD (2660) = "), std::string::npos)
        << original.output;
    ASSERT_EQ(run({"--port", port, "--fast", "--report", file("english.pdf")}, english).status, 0);
    std::string text = PdfText(file("english.pdf"));
    QString unicode = QString::fromStdString(text);
    for (QChar c : unicode)
        EXPECT_FALSE(c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) << text;
    EXPECT_NE(text.find("Test set-point voltage VQ"), std::string::npos);
    EXPECT_NE(text.find("2595 Controller current-limit release"), std::string::npos);
    EXPECT_NE(text.find("1 Ebrake-switch"), std::string::npos);
    EXPECT_NE(text.find("20–100 V"), std::string::npos); // Over volt's usual range
}

// --diff and --report need no port: the registers two files hold differently, and a PDF
// whose text holds every parameter's label, the differences first.
TEST_F(CommandLine, ComparesFilesAndReportsWithoutAPort) {
    JobRun backup = run({"--port", sim->devicePath(), "--backup", file("saved.json")});
    ASSERT_EQ(backup.status, 0) << backup.output;
    QFile saved(dir.filePath("saved.json"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(saved.readAll()).object();
    QJsonArray registers = root["registers"].toArray();
    std::vector<std::string> labels;
    for (qsizetype i = 0; i < registers.size(); ++i) {
        QJsonObject r = registers[i].toObject();
        labels.push_back(r["label"].toString().toStdString());
        if (r["address"].toInt() == 2550 || r["address"].toInt() == 2609 ||
            r["address"].toInt() == 2630)
            r["raw"] = r["raw"].toInt() + 1;
        registers[i] = r;
    }
    root["registers"] = registers;
    QFile changed(dir.filePath("changed.json"));
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write(QJsonDocument(root).toJson());
    changed.close();
    sim->stop(); // from here on, files only

    JobRun diff = run({"--diff", file("saved.json"), file("changed.json")});
    EXPECT_EQ(diff.status, 1) << diff.output;
    size_t lines = 0;
    for (size_t at = diff.output.find("differs: "); at != std::string::npos;
         at = diff.output.find("differs: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << diff.output;
    EXPECT_NE(diff.output.find("differs: 2550 Over volt: 60.00 V (raw 60) → 61.00 V (raw 61)"),
              std::string::npos)
        << diff.output;
    EXPECT_NE(diff.output.find("3 registers differ"), std::string::npos);
    EXPECT_EQ(run({"--diff", file("saved.json"), file("saved.json")}).status, 0);
    EXPECT_EQ(run({"--diff", file("saved.json"), file("missing.json")}).status, 2);

    JobRun report = run({"--report", file("report.pdf"), "--from", file("saved.json"), "--against",
                         file("changed.json")});
    ASSERT_EQ(report.status, 0) << report.output;
    EXPECT_NE(report.output.find("(3 registers differ from "), std::string::npos);
    std::string text = PdfText(file("report.pdf"));
    for (const std::string &label : labels)
        EXPECT_NE(text.find(label), std::string::npos) << label;
    size_t differences = text.find("Differences from");
    EXPECT_NE(differences, std::string::npos);
    EXPECT_LT(differences, text.find("BASIC\n")); // before the first page's table
}

} // namespace
