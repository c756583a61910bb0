// The workshop's jobs against the simulator: backup, compare and restore on the real
// engine; the recorder's rows; and the command-line modes as the program runs them.
#include "journal/link_journal.h"
#include "serial/fast_live_data.h"
#include "support/simulator_link.h"
#include "tools/live/recorder.h"
#include "tools/workshop/workshop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/resource.h>

namespace {

// One CSV line's fields, quotes honoured (as a spreadsheet reads them).
QStringList splitCsv(const QString &line, char separator) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        QChar c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

class Workshop : public SimulatorLink {
  protected:
    void SetUp() override {
        SimulatorLink::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    std::string path(const char *name) const { return dir.filePath(name).toStdString(); }
    // Runs a job's steps until done, serving popups as the UI thread would.
    template <typename Op> void finish(Op &op, int timeoutMs = 120000) {
        ASSERT_TRUE(waitFor([&] { return op.poll(); }, timeoutMs));
    }
    void readTables() {
        TableRead read;
        read.start();
        finish(read);
        ASSERT_TRUE(read.ok()) << read.failure();
    }
    std::vector<int> differing(const ParameterFile &file) {
        std::vector<int> addresses;
        for (const ComparedRegister &r : CompareWithController(file))
            if (r.differs)
                addresses.push_back(r.info.address);
        return addresses;
    }
    QTemporaryDir dir;
};

// Backup, change registers in the controller, compare lists exactly those, restore, and
// the controller holds the file's values again; one refused write is reported and the
// rest still restored.
TEST_F(Workshop, BackupCompareRestore) {
    connect();
    ASSERT_TRUE(waitFor([] { return ControllerAnswers(nullptr); }));
    long long started = nowMs();
    readTables();
    std::string error;
    ASSERT_TRUE(WriteParameterFile(path("backup.json"), sim->devicePath(), &error)) << error;
    std::printf("full backup: %lld ms\n", nowMs() - started);
    ParameterFile file;
    ASSERT_TRUE(ReadParameterFile(path("backup.json"), &file, &error)) << error;
    ASSERT_EQ(file.registers.size(), 70u);

    const int changed[] = {2549, 2609, 2635, 2652};
    for (int address : changed)
        sim->setReg(address, static_cast<uint16_t>(sim->reg(address) + 7));
    readTables();
    EXPECT_EQ(differing(file), std::vector<int>(std::begin(changed), std::end(changed)));

    sim->refuseWrites(2635); // "Speed limit mode select": the controller will not take it
    std::vector<ComparedRegister> chosen;
    for (const ComparedRegister &r : CompareWithController(file))
        if (r.differs && !IsTestOrCommandRegister(r.info.address))
            chosen.push_back(r);
    ASSERT_EQ(chosen.size(), 3u); // 2652 is a test register: left alone by default
    Restore restore;
    started = nowMs();
    restore.start(chosen, true);
    finish(restore);
    std::map<int, std::string> outcomes;
    for (const Restore::Line &line : restore.lines())
        outcomes[line.reg.info.address] = line.outcome;
    EXPECT_EQ(outcomes[2549], "written and verified");
    EXPECT_EQ(outcomes[2609], "written and verified");
    EXPECT_EQ(outcomes[2635], "refused by the controller (illegal data value)");
    EXPECT_EQ(restore.storeOutcome(), "not stored: not every register was verified");
    EXPECT_EQ(sim->writesTo(2655), 0);
    for (int address : {2549, 2609}) {
        RegisterInfo info;
        FindParameter(address, &info);
        int saved = 0;
        for (const SavedRegister &r : file.registers)
            if (r.address == address)
                saved = r.raw;
        EXPECT_EQ(sim->reg(address), saved) << address;
    }

    // The controller takes it now: restored and stored, and the comparison is equal.
    sim->refuseWrites(2635, false);
    readTables();
    chosen.clear();
    for (const ComparedRegister &r : CompareWithController(file))
        if (r.differs)
            chosen.push_back(r); // the test register too, chosen by hand
    restore.start(chosen, true);
    finish(restore);
    EXPECT_TRUE(restore.allVerified());
    EXPECT_EQ(restore.storeOutcome(),
              "stored: the controller keeps these values over a power cycle");
    EXPECT_EQ(sim->writesTo(2655), 1);
    std::printf("restore of %zu registers with read-back and store: %lld ms\n", chosen.size(),
                nowMs() - started);
    readTables();
    EXPECT_TRUE(differing(file).empty());
}

// With every echo spoiled, a restore still judges each register by what the controller
// holds: a write whose echo was spoiled is verified by its read-back. (On a loaded machine
// the last try's echo may also begin after the time-out fitted to the line: that write is
// verified as one whose echo never came, which is as true.)
TEST_F(Workshop, RestoreJudgesByTheReadBack) {
    SetFastLiveData(true); // the rhythm is not what is tested here
    connect();
    ASSERT_TRUE(waitFor([] { return ControllerAnswers(nullptr); }));
    readTables();
    std::string error;
    ASSERT_TRUE(WriteParameterFile(path("backup.json"), sim->devicePath(), &error)) << error;
    ParameterFile file;
    ASSERT_TRUE(ReadParameterFile(path("backup.json"), &file, &error)) << error;
    for (int address : {2549, 2550, 2609, 2610})
        sim->setReg(address, static_cast<uint16_t>(sim->reg(address) + 3));
    readTables();
    std::vector<ComparedRegister> chosen;
    for (const ComparedRegister &r : CompareWithController(file))
        if (r.differs)
            chosen.push_back(r);
    ASSERT_EQ(chosen.size(), 4u);
    // Every echo spoiled; the line sound again for the read-back.
    sim->setFault(qensim::Fault::Corrupt);
    Restore restore;
    restore.start(chosen, false);
    ASSERT_TRUE(waitFor([&] {
        bool done = restore.poll();
        if (restore.progress().rfind("reading back", 0) == 0)
            sim->setFault(qensim::Fault::None);
        return done;
    }));
    int spoiled = 0;
    for (const Restore::Line &line : restore.lines()) {
        SCOPED_TRACE(line.reg.info.address);
        EXPECT_TRUE(line.verified) << line.outcome;
        spoiled += line.outcome == "written (echo spoiled), verified";
        EXPECT_TRUE(line.outcome == "written (echo spoiled), verified" ||
                    line.outcome == "written (no echo came), verified")
            << line.outcome;
    }
    EXPECT_GE(spoiled, 1);
    readTables();
    EXPECT_TRUE(differing(file).empty());
}

// Every row of the recording: as many fields as the header, the live values as the
// controller holds them, in the main window's units.
TEST_F(Workshop, RecorderRowsMatchTheController) {
    sim->freezeLiveData(true);
    sim->setReg(2749, 2621);   // 47.99 V
    sim->setReg(2757, 345);    // rpm
    sim->setReg(2759, 9830);   // 1.50 V throttle
    sim->setReg(2762, 0x1002); // overVolt, hall fault
    connect();
    ASSERT_TRUE(waitFor([] { return ControllerAnswers(nullptr); }));
    // Both ways of writing numbers: "1.5" between commas, "1,5" between semicolons.
    for (const CsvFormat &format : {CsvFormat::ForLocale("C"), CsvFormat::ForLocale("de_DE")}) {
        SCOPED_TRACE(format.separator);
        QString name = QString("ride%1.csv").arg(format.separator == ';' ? "-de" : "");
        Recorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.start(path(name.toStdString().c_str()), &error, format)) << error;
        ASSERT_TRUE(waitFor([&] {
            recorder.update(&error);
            return recorder.rows() >= 4;
        }));
        recorder.stop();
        QFile in(dir.filePath(name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")); // spreadsheets read it as UTF-8
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 5);
        QStringList header = splitCsv(lines[0], format.separator);
        EXPECT_EQ(header.size(), static_cast<qsizetype>(Recorder::columns().size()));
        EXPECT_EQ(header[0], "time");
        // Every value says its unit, or that it is raw.
        for (const QString &column : header.mid(2, header.size() - 3))
            EXPECT_TRUE(column.endsWith(")")) << column.toStdString();
        EXPECT_TRUE(header.contains("Weaken current cmd (A)"));
        EXPECT_TRUE(header.contains("Hall status(CBA) (raw)"));
        int battery = header.indexOf("Battery voltage (V)");
        int speed = header.indexOf("Motor speed (RPM)");
        int throttle = header.indexOf("Throttle voltage (V)");
        int fault1 = header.indexOf("Fault word 1 (hex)");
        ASSERT_TRUE(battery > 0 && speed > 0 && throttle > 0 && fault1 > 0)
            << lines[0].toStdString();
        long long lastMs = -1;
        auto number = [&](const QString &field) {
            return QString(field).replace(format.decimal, '.').toDouble();
        };
        for (qsizetype i = 1; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].toStdString());
            QStringList fields = splitCsv(lines[i], format.separator);
            ASSERT_EQ(fields.size(), header.size());
            QDateTime time = QDateTime::fromString(fields[0], Qt::ISODateWithMs);
            EXPECT_TRUE(time.isValid());
            // The local time, with its offset from UTC ("Z" where that is none).
            EXPECT_TRUE(fields[0].endsWith('Z') ||
                        QRegularExpression("[+-]\\d\\d:\\d\\d$").match(fields[0]).hasMatch())
                << fields[0].toStdString();
            long long ms = fields[1].toLongLong();
            EXPECT_GT(ms, lastMs);
            lastMs = ms;
            EXPECT_NEAR(number(fields[battery]), 2621 * 600.0 / 32767, 0.001);
            EXPECT_EQ(number(fields[speed]), 345);
            EXPECT_NEAR(number(fields[throttle]), 1.5, 0.001);
            EXPECT_EQ(fields[fault1], "0x1002");
            EXPECT_EQ(fields.last().toStdString(), "overVolt; hall fault");
        }
        EXPECT_EQ(recorder.summary().rfind(std::to_string(recorder.rows()) + " readings over ", 0),
                  0u);
    }
}

// A full disk, or a folder taken away while recording: the recording stops and says so.
TEST_F(Workshop, RecorderStopsWhenItsFileCannotTakeARow) {
    connect();
    ASSERT_TRUE(waitFor([] { return ControllerAnswers(nullptr); }));
    Recorder recorder;
    std::string error;
    // A device is no file to record to; a file that cannot grow (the disk full, or here a
    // limit on this process's file sizes) stops the recording with the system's reason.
    EXPECT_FALSE(recorder.start("/dev/full", &error));
    EXPECT_NE(error.find("/dev/full is a device"), std::string::npos) << error;
    EXPECT_FALSE(recorder.recording());
    signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    rlimit small{100, unlimited.rlim_max}; // the soft limit only: it can be raised again
    setrlimit(RLIMIT_FSIZE, &small);
    bool started = recorder.start(path("full.csv"), &error);
    EXPECT_TRUE(!started || waitFor([&] { return !recorder.update(&error); })) << error;
    setrlimit(RLIMIT_FSIZE, &unlimited);
    EXPECT_NE(error.find("the file would grow past the largest file"), std::string::npos) << error;
    EXPECT_FALSE(recorder.recording());

    QDir sub(dir.filePath("stick"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("stick"));
    ASSERT_TRUE(recorder.start(sub.filePath("ride.csv").toStdString(), &error)) << error;
    ASSERT_TRUE(sub.removeRecursively()); // the stick is pulled
    EXPECT_TRUE(waitFor([&] { return !recorder.update(&error); }));
    EXPECT_NE(error.find("recording stopped"), std::string::npos) << error;
    EXPECT_FALSE(recorder.recording());
}

} // namespace
