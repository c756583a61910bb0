// The parameter file: what a save writes reads back the same, and every kind of bad file
// is refused with a message naming the line or the register.
#include "registers/dataitem.h"
#include "support/headless_system.h"
#include "tools/catalogue.h"
#include "tools/parameter_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <string>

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
        {"a raw value above 65535", file(entry("2560", "70000")),
         "register 2560 (Limit dc current): raw value 70000 does not fit"},
        {"a raw value below -32768", file(entry("2560", "-32769")),
         "raw value -32769 does not fit"},
        {"a raw value that is not whole", file(entry("2560", "12.5")), "not a whole number"},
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
    std::string error;
    ParameterFile read;
    EXPECT_FALSE(ReadParameterFile(path("missing.json"), &read, &error));
    EXPECT_NE(error.find("missing.json"), std::string::npos);
    // The edge values fit.
    EXPECT_TRUE(ReadParameterFile(
        write("edges.json", file(entry("2560", "65535") + "," + entry("2561", "-32768"))), &read,
        &error))
        << error;
}

} // namespace
