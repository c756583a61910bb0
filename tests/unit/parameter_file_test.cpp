// The parameter file: what a save writes reads back the same, and every kind of bad file
// is refused with a message naming the line or the register.
#include "registers/dataitem.h"
#include "support/headless_system.h"
#include "tools/common/catalogue.h"
#include "tools/common/safe_files.h"
#include "tools/workshop/parameter_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class ParameterFiles : public HeadlessSystem {
  protected:
    std::string path(const char *name) const { return dir.filePath(name).toStdString(); }
    std::string write(const char *name, const QByteArray &text) const {
        QFile out(QString::fromStdString(path(name)));
        out.open(QIODevice::WriteOnly);
        out.write(text);
        return path(name);
    }
    QTemporaryDir dir;
};

TEST_F(ParameterFiles, SavedValuesReadBackTheSame) {
    dataItem4[1].value = 19660;
    dataItem1[1].value = -3; // a negative register word
    std::string error;
    ASSERT_TRUE(WriteParameterFile(path("saved.json"), "/dev/ttyUSB0 — FT232R USB UART", &error))
        << error;
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).size() == 1); // no temporary left
    ParameterFile file;
    ASSERT_TRUE(ReadParameterFile(path("saved.json"), &file, &error)) << error;
    EXPECT_EQ(file.port, "/dev/ttyUSB0 — FT232R USB UART");
    EXPECT_EQ(file.program.rfind("qentool ", 0), 0u);
    EXPECT_EQ(file.registers.size(), ParameterCatalogue().size());
    for (const SavedRegister &r : file.registers) {
        RegisterInfo info;
        ASSERT_TRUE(FindParameter(r.address, &info));
        EXPECT_EQ(r.raw, static_cast<int>(info.item->value)) << r.address;
    }
    // Each entry carries what a reader needs: label, unit, the value in the page's units.
    QFile in(QString::fromStdString(path("saved.json")));
    in.open(QIODevice::ReadOnly);
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    QJsonObject throttle;
    for (const QJsonValue &v : root["registers"].toArray())
        if (v["address"].toInt() == 2609)
            throttle = v.toObject();
    EXPECT_EQ(throttle["label"].toString(), "Throttle max volt");
    EXPECT_EQ(throttle["unit"].toString(), "V");
    EXPECT_EQ(throttle["table"].toInt(), 4);
    EXPECT_NEAR(throttle["value"].toDouble(), 3.0, 1e-4);
    EXPECT_EQ(root["format"].toString(), "qentool-parameters");
    EXPECT_EQ(root["version"].toInt(), 1);
}

TEST_F(ParameterFiles, BadFilesAreRefusedWithTheirReason) {
    auto entry = [](const char *address, const char *raw) {
        return QByteArray("{\"address\": ") + address + ", \"raw\": " + raw + "}";
    };
    auto file = [](const QByteArray &registers, const char *format = "qentool-parameters",
                   const char *version = "1") {
        return QByteArray("{\"format\": \"") + format + "\", \"version\": " + version +
               ",\n \"registers\": [" + registers + "]}";
    };
    struct Case {
        const char *what;
        QByteArray text;
        const char *message;
    };
    const Case cases[] = {
        {"malformed JSON",
         "{\"format\": \"qentool-parameters\",\n \"version\": 1,\n  \"registers\": [}",
         "is not valid JSON"},
        {"malformed JSON names the line", "{\n\n \"format\" \"x\"}", "line 3"},
        {"another format", file("", "qentool-recording"), "is not a qentool parameter file"},
        {"no format at all", "[1, 2]", "is not a qentool parameter file"},
        {"a newer version", file("", "qentool-parameters", "2"), "written by a newer qentool"},
        {"no register list", "{\"format\": \"qentool-parameters\", \"version\": 1}",
         "\"registers\" is missing"},
        {"a register that is not a parameter", file(entry("2548", "1") + "," + entry("2563", "1")),
         "entry 2: register 2563 is not a parameter"},
        {"the live data is no parameter", file(entry("2749", "1")),
         "register 2749 is not a parameter"},
        {"a raw value above 32767 (it would read back negative)", file(entry("2560", "32768")),
         "register 2560 (Limit dc current): raw value 32768 does not fit this register"},
        {"a raw value below -32768", file(entry("2560", "-32769")),
         "raw value -32769 does not fit"},
        {"a huge raw value is too big, not fractional", file(entry("2560", "1e10")),
         "raw value 10000000000 does not fit"},
        {"a raw value that is not whole", file(entry("2560", "12.5")), "not a whole number"},
        {"no registers at all", file(""), "holds no registers"},
        {"a key twice: which one counts is nobody's guess",
         file("{\"address\": 2560, \"raw\": 99999999, \"raw\": 5}"),
         "the key \"raw\" appears twice in one object (the second at line 2"},
        {"a key twice in the file's own object",
         "{\"format\": \"qentool-parameters\", \"version\": 1, \"version\": 1, "
         "\"registers\": []}",
         "the key \"version\" appears twice"},
        {"an escape JSON has not: the reader would have to guess",
         file("{\"address\": 2560, \"r\\x61w\": 5}"),
         "\"\\x\" at line 2, column 36 is not an escape JSON has"},
        {"a register listed twice",
         file(entry("2609", "1") + "," + entry("2550", "2") + "," + entry("2609", "3")),
         "register 2609 (Throttle max volt) is listed twice (entries 1 and 3)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ParameterFile read;
        read.port = "untouched";
        std::string error;
        EXPECT_FALSE(ReadParameterFile(write("bad.json", c.text), &read, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(read.port, "untouched"); // nothing taken from a bad file
    }
    // What is not a regular file is not read at all, and nothing waits for it.
    mkfifo(path("fifo").c_str(), 0600);
    QDir(dir.path()).mkdir("folder");
    write("large.json", QByteArray(LARGEST_PARAMETER_FILE + 1, ' '));
    const struct {
        std::string path;
        const char *message;
    } notFiles[] = {
        {path("missing.json"), "No such file"},
        {path("fifo"), "is a FIFO (named pipe), not a parameter file"},
        {"/dev/zero", "is a device, not a parameter file"},
        {path("folder"), "is a directory, not a parameter file"},
        {path("large.json"), "too large for a parameter file (at most 1024 kB)"},
    };
    for (const auto &c : notFiles) {
        SCOPED_TRACE(c.path);
        std::string error;
        ParameterFile read;
        EXPECT_FALSE(ReadParameterFile(c.path, &read, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The edge values fit, and a file of some parameters only is one.
    std::string error;
    ParameterFile read;
    EXPECT_TRUE(ReadParameterFile(
        write("edges.json", file(entry("2560", "32767") + "," + entry("2561", "-32768"))), &read,
        &error))
        << error;
    EXPECT_EQ(read.registers.size(), 2u);
    // A "value" that says something else than its "raw" is read, raw counting, and said.
    EXPECT_TRUE(ReadParameterFile(
        write("edited.json",
              file("{\"address\": 2550, \"raw\": 60, \"value\": 61}," + entry("2551", "30"))),
        &read, &error))
        << error;
    EXPECT_EQ(read.registers[0].raw, 60);
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0], "register 2550 (Over volt): \"value\" 61 disagrees with \"raw\" 60 "
                                "(60.00 V); \"raw\" is what counts");
}

// A save goes to a regular file only: a new one, one already there, or the one a link
// points at (the link stays). Anything else is refused before anything is written.
TEST_F(ParameterFiles, SavedOnlyToARegularFile) {
    mkfifo(path("fifo").c_str(), 0600);
    QDir(dir.path()).mkdir("folder");
    write("old.json", "old");
    QFile::link(QString::fromStdString(path("old.json")),
                QString::fromStdString(path("link.json")));
    QFile::link(QString::fromStdString(path("nothing")), QString::fromStdString(path("dangling")));
    struct Case {
        std::string path;
        bool taken;
        std::string target; // where it is written
        const char *message;
    };
    const Case cases[] = {
        {path("new.json"), true, path("new.json"), ""},
        {path("old.json"), true, path("old.json"), ""},
        {path("link.json"), true, path("old.json"), ""},
        {path("fifo"), false, "", "is a FIFO (named pipe): only a regular file is saved to"},
        {"/dev/null", false, "", "is a device: only a regular file is saved to"},
        {path("folder"), false, "", "is a directory"},
        {path("dangling"), false, "", "a symbolic link to a file that does not exist"},
        {path("no/such/folder.json"), false, "", "does not exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string target, error;
        EXPECT_EQ(SaveTarget(c.path, &target, &error), c.taken) << error;
        if (c.taken)
            EXPECT_EQ(target, c.target);
        else
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    ASSERT_TRUE(WriteParameterFile(path("link.json"), "port", &error)) << error;
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path("link.json"))).isSymLink());
    ParameterFile read;
    EXPECT_TRUE(ReadParameterFile(path("old.json"), &read, &error)) << error;
    EXPECT_FALSE(WriteParameterFile(path("fifo"), "port", &error));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path("fifo"))).exists()); // left as it was
}

// A save that cannot finish (the disk full, or as here a limit on the size of this
// process's files) leaves the old file exactly as it was, says why, and leaves nothing else
// behind: no half file, no temporary one.
TEST_F(ParameterFiles, ASaveThatCannotFinishLeavesTheOldFile) {
    std::string error;
    ASSERT_TRUE(WriteParameterFile(path("good.json"), "port", &error)) << error;
    QFile good(QString::fromStdString(path("good.json")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QByteArray before = good.readAll();
    good.close();
    ASSERT_GT(before.size(), 8192);
    signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    for (rlim_t room : {rlim_t{0}, rlim_t{8192}}) {
        SCOPED_TRACE(room);
        rlimit small{room, unlimited.rlim_max}; // the soft limit only: it is raised again
        setrlimit(RLIMIT_FSIZE, &small);
        bool savedOver = WriteParameterFile(path("good.json"), "other port", &error);
        std::string overError = error;
        bool savedNew = WriteParameterFile(path("new.json"), "other port", &error);
        setrlimit(RLIMIT_FSIZE, &unlimited);
        EXPECT_FALSE(savedOver);
        EXPECT_NE(overError.find("the file would grow past the largest file this program may "
                                 "write; the old file is as it was"),
                  std::string::npos)
            << overError;
        EXPECT_FALSE(savedNew);
        EXPECT_NE(error.find("; nothing was saved"), std::string::npos) << error;
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        EXPECT_EQ(good.readAll(), before);
        good.close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"good.json"});
    }
}

// A file written a line at a time (a recording) always ends on its last whole line: the
// line the disk cannot take whole is taken off again.
TEST_F(ParameterFiles, ALineFileEndsOnItsLastWholeLine) {
    std::string line(100, 'x'), error;
    LineFile file;
    ASSERT_TRUE(file.create(path("rows.csv"), "header", &error)) << error;
    signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    rlimit small{1000, unlimited.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    int appended = 0;
    while (appended < 100 && file.append(line, &error))
        ++appended;
    setrlimit(RLIMIT_FSIZE, &unlimited);
    EXPECT_EQ(appended, 9); // 7 + 9 x 101 bytes fit in 1000, the tenth line does not
    EXPECT_FALSE(file.isOpen());
    EXPECT_NE(error.find("the file would grow past the largest file"), std::string::npos) << error;
    QFile rows(QString::fromStdString(path("rows.csv")));
    ASSERT_TRUE(rows.open(QIODevice::ReadOnly));
    QByteArray text = rows.readAll();
    EXPECT_EQ(text.size(), 7 + 9 * 101);
    EXPECT_TRUE(text.endsWith('\n'));
}

} // namespace
