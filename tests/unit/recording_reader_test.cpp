// A recording read back for the plots: the recorder's own layout, in both its formats,
// and every other file refused at the first line that cannot be read.
#include "registers/live_records.h"
#include "support/headless_system.h"
#include "tools/common/catalogue.h"
#include "tools/common/csv_text.h"
#include "tools/live/recorder.h"
#include "tools/live/recording_reader.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

namespace {

// Each test gets its own temporary directory, and the file written there goes with it.
class RecordingReader : public ::testing::Test {
  protected:
    void SetUp() override { ResetSystemGlobals(); } // the registers' scales

    // Every field passes through CsvField with the same separator before it is joined.
    static std::string join(const std::vector<std::string> &fields, char separator) {
        std::string line;
        for (size_t i = 0; i < fields.size(); ++i)
            line += (i ? std::string(1, separator) : "") + CsvField(fields[i], separator);
        return line;
    }
    // Uses the recorder's own column list, so a header built here matches what a recording starts
    // with.
    static std::string header(char separator = ',') { return join(Recorder::columns(), separator); }
    // A row as the recorder writes it: every value 1.5 (whole ones 3), fault word 1 0x0002.
    static std::string row(const std::string &time, long long sinceStart, char separator = ',') {
        // The time, the time since start, then one value per live record that is not a bit word.
        // Five hex words and the text "overVolt" follow.
        std::vector<std::string> fields = {time, std::to_string(sinceStart)};
        for (const RegisterInfo &info : LiveCatalogue())
            if (!IsLiveBitWord(info.record))
                fields.push_back(info.integer ? "3" : separator == ';' ? "1,5" : "1.5");
        for (const char *word : {"0x0000", "0x0000", "0x0002", "0x0000", "0x0000"})
            fields.push_back(word);
        fields.push_back("overVolt");
        return join(fields, separator);
    }
    // Always writes ride.csv in the directory, replacing what an earlier call wrote; that is why
    // every message expected below names ride.csv.
    std::string write(const std::string &text) {
        std::string path = dir.filePath("ride.csv").toStdString();
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::WriteOnly);
        file.write(text.c_str());
        return path;
    }
    QTemporaryDir dir;
};

// Every row gives 0 as its time since start, yet the readings come out 50 ms apart, so the times
// are taken from the first column. Between 100 ms and 5100 ms lies a 5 s jump, so only the fourth
// reading is marked after a gap.
TEST_F(RecordingReader, ReadsBothFormatsWithTheirTimesAndGaps) {
    for (char separator : {',', ';'}) {
        SCOPED_TRACE(separator);
        // The byte order mark, then the header, with lines ended by "\r\n".
        std::string text = CSV_BYTE_ORDER_MARK + header(separator) + "\r\n";
        const char *times[] = {"2026-12-12T10:00:00.000+01:00", "2026-12-12T10:00:00.050+01:00",
                               "2026-12-12T10:00:00.100+01:00", "2026-12-12T10:00:05.100+01:00",
                               "2026-12-12T10:00:05.150+01:00"};
        for (const char *time : times)
            text += row(time, 0, separator) + "\r\n";
        Recording recording;
        std::string error;
        ASSERT_TRUE(ReadRecording(write(text), &recording, &error)) << error;
        ASSERT_EQ(recording.readings.size(), 5u);
        EXPECT_EQ(recording.readings[0].timeMs,
                  QDateTime::fromString(times[0], Qt::ISODateWithMs).toMSecsSinceEpoch());
        EXPECT_EQ(recording.readings[1].timeMs - recording.readings[0].timeMs, 50);
        EXPECT_EQ(recording.afterGap, (std::vector<bool>{false, false, false, true, false}));
        const RegisterInfo battery = LiveCatalogue().at(1);
        // Within one raw step, since 1.5 is turned into a word and shown again.
        EXPECT_NEAR(battery.display(recording.readings[2].words[1]), 1.5,
                    battery.display(1) - battery.display(0));
        // The third hex word, "0x0002", is read back as 2.
        EXPECT_EQ(recording.readings[2].words[LIVE_FAULT_WORD_1], 2);
    }
}

TEST_F(RecordingReader, RefusesOtherFilesNamingTheFirstLineItCannotRead) {
    std::string good = row("2026-12-12T10:00:00.000+01:00", 0);
    std::string older = header();
    // 22 is the length of "Weaken current cmd (A)"; dropping its unit leaves column 5 unknown.
    older.replace(older.find("Weaken current cmd (A)"), 22, "Weaken current cmd");
    std::string badNumber = good;
    // The first ",1.5," in a row is the battery voltage, as the message expected below names.
    badNumber.replace(badNumber.find(",1.5,"), 5, ",abc,");
    const struct {
        const char *name;
        std::string text;
        std::string says;
    } cases[] = {
        {"a foreign CSV", "a,b,c\n1,2,3\n",
         "ride.csv, line 1: not a recording made by qentool: column 1 is \"a\" where \"time\" "
         "was expected"},
        {"an older recording", older + "\n" + good + "\n",
         "ride.csv, line 1: not a recording made by qentool: column 5 is \"Weaken current cmd\""},
        {"a row cut short", header() + "\n" + good + "\n2026-12-12T10:00:01.000+01:00,5,1.5\n",
         "ride.csv, line 3: 3 fields where the header has"},
        {"a word that is no number", header() + "\n" + badNumber + "\n",
         "ride.csv, line 2: \"abc\" under \"Battery voltage (V)\" is not a number"},
        {"a time that is none", header() + "\n" + "yesterday" + good.substr(good.find(',')),
         "ride.csv, line 2: \"yesterday\" is not a time"},
        {"a quote left open", header() + "\n" + good + ",\"overVolt\n",
         "ride.csv, line 2: a quote is left open"},
        {"an empty file", "", "ride.csv: the file is empty"},
        {"a header alone", header() + "\n", "ride.csv: the recording holds no readings"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Recording recording;
        std::string error;
        // Each message only has to contain the expected text, so details may follow it.
        EXPECT_FALSE(ReadRecording(write(c.text), &recording, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// What is not a regular file is refused at once: a device is never read until memory runs
// out, a FIFO never waited on.
TEST_F(RecordingReader, ReadsRegularFilesOnly) {
    // zeros.csv is a link to /dev/zero; it is refused as a device just as /dev/zero itself is.
    std::string fifo = dir.filePath("fifo.csv").toStdString();
    std::string zeros = dir.filePath("zeros.csv").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", QString::fromStdString(zeros)));
    const struct {
        std::string path;
        const char *says;
    } cases[] = {
        {fifo, "is a FIFO (named pipe), not a recording"},
        {"/dev/zero", "is a device, not a recording"},
        {zeros, "is a device, not a recording"},
        {dir.path().toStdString(), "is a directory, not a recording"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        Recording recording;
        std::string error;
        // Each one fails with the kind of file named in the message.
        EXPECT_FALSE(ReadRecording(c.path, &recording, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

} // namespace
