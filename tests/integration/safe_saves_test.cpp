// What the jobs do when a save cannot finish: on a full disk every old file stays as it
// was, the job says why and ends with status 6, and an act whose snapshot could not be kept
// sends nothing to the controller. A recording that runs out of room ends on its last
// whole row and reads back.
#include "registers/dataitem.h"
#include "sim/simulator.h"
#include "support/full_disk.h"
#include "support/program.h"
#include "tools/live/recording_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh temporary folder and its own simulator, linked at the tty name inside
// that folder; run starts qentool there with no display and waits for its status and output.
class SafeSaves : public ::testing::Test {
  protected:
    void SetUp() override {
        fillDataItemTables(); // the scales, for the recording read back
        qensim::Options options;
        options.lineTiming = true;
        options.link = file("tty");
        sim = std::make_unique<qensim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
    }
    std::string file(const std::string &name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    // qentool with args, no display; its data folder is dataHome.
    ProgramRun run(const std::vector<std::string> &args, const std::string &dataHome = "") {
        std::string out = file("output.txt");
        // An empty dataHome means the fixture's own data folder; the restore and factory runs
        // below pass one under full/, so their snapshot has no room.
        std::string data = dataHome.empty() ? file("data") : dataHome;
        return FinishProgram(
            StartProgram(QENTOOL_PATH, args,
                         EnvironmentWith({"XDG_DATA_HOME=" + data},
                                         {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}),
                         out),
            out);
    }
    // A missing or unreadable file gives an empty array, so comparing it with a non-empty old file
    // fails rather than passing.
    static QByteArray contents(const std::string &path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    std::unique_ptr<qensim::Simulator> sim;
};

// The good backup and report are made first on the ordinary folder and copied into full/; only
// then is the disk filled, so every save below meets an existing file it must not harm.
TEST_F(SafeSaves, AFullDiskKeepsEveryOldFileAndSendsNothing) {
    std::string port = sim->devicePath();
    ASSERT_EQ(run({"--port", port, "--backup", file("good.json")}).status, 0);
    ASSERT_EQ(run({"--report", file("good.pdf"), "--from", file("good.json")}).status, 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("full"));
    FullDisk disk(file("full"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(file("good.json")),
                            QString::fromStdString(file("full/good.json"))));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(file("good.pdf")),
                            QString::fromStdString(file("full/report.pdf"))));
    ASSERT_TRUE(QDir(dir.path()).mkpath("full/data/qentool/snapshots"));
    disk.fill(0);
    // The references come from the originals outside full/, which no save below writes to.
    const QByteArray backup = contents(file("good.json")), report = contents(file("good.pdf"));

    // One case per save: its arguments, the file that must survive it, and the bytes it held; the
    // second report is built from the good backup, the third from the controller.
    const struct {
        std::vector<std::string> args;
        std::string kept;
        const QByteArray *was;
    } saves[] = {
        {{"--port", port, "--fast", "--backup", file("full/good.json")},
         file("full/good.json"),
         &backup},
        {{"--report", file("full/report.pdf"), "--from", file("good.json")},
         file("full/report.pdf"),
         &report},
        {{"--port", port, "--fast", "--report", file("full/report.pdf")},
         file("full/report.pdf"),
         &report},
    };
    for (const auto &save : saves) {
        // The last argument labels the case; for the second case that is the source file, not the
        // target.
        SCOPED_TRACE(save.args.back());
        ProgramRun r = run(save.args);
        EXPECT_EQ(r.status, 6) << r.output;
        EXPECT_NE(r.output.find(disk.failureWords()), std::string::npos) << r.output;
        EXPECT_EQ(contents(save.kept), *save.was);
    }

    // A restore and a factory restore whose snapshot cannot be kept send nothing.
    sim->setReg(2550, 61);
    ProgramRun restore =
        run({"--port", port, "--fast", "--restore", file("good.json")}, file("full/data"));
    EXPECT_EQ(restore.status, 6) << restore.output;
    EXPECT_NE(restore.output.find("nothing restored: the controller's parameters could not be "
                                  "kept first"),
              std::string::npos)
        << restore.output;
    ProgramRun factory = run({"--port", port, "--fast", "--set", "2654=1"}, file("full/data"));
    EXPECT_EQ(factory.status, 6) << factory.output;
    EXPECT_NE(factory.output.find("nothing sent"), std::string::npos) << factory.output;
    // Both writes must be absent, not merely overwritten back, since each act should stop before
    // sending anything.
    EXPECT_EQ(sim->writesTo(2550), 0);
    EXPECT_EQ(sim->writesTo(2654), 0);
    EXPECT_EQ(sim->reg(2550), 61);
}

TEST_F(SafeSaves, ARecordingOutOfRoomEndsOnItsLastWholeRow) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("full"));
    FullDisk disk(file("full"));
    // Unlike the test above, fill is given 8192, and 60 seconds are asked for, so the room runs
    // out while rows are still being written.
    disk.fill(8192);
    ProgramRun r = run({"--port", sim->devicePath(), "--fast", "--record", file("full/ride.csv"),
                        "--seconds", "60"});
    EXPECT_EQ(r.status, 6) << r.output;
    EXPECT_NE(r.output.find(disk.failureWords()), std::string::npos) << r.output;
    std::smatch rows;
    ASSERT_TRUE(
        std::regex_search(r.output, rows, std::regex("recording stopped after ([0-9]+) rows")))
        << r.output;
    // A file ending in a newline has no half-written row at its end.
    QByteArray text = contents(file("full/ride.csv"));
    EXPECT_TRUE(text.endsWith('\n'));
    Recording recording;
    std::string error;
    ASSERT_TRUE(ReadRecording(file("full/ride.csv"), &recording, &error)) << error;
    // The row count the job reports must equal what the reader parses back, and more than ten rows
    // show the recording really ran before the room ran out.
    EXPECT_EQ(recording.readings.size(), std::stoul(rows[1].str()));
    EXPECT_GT(recording.readings.size(), 10u);
}

} // namespace
