// Finding the controller's port from COM CONFIGURE, comparing two files and writing the
// parameter report from the TOOLS menu, against the simulator.
#include "platform/rs232lib.h"
#include "serial/link.h"
#include "tools/desktop/find_controller_window.h"
#include "tools_fixture.h"
#include "ui/panels.h"
#include "ui/sample5_uir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Adds a per-test temporary directory that holds the silent simulator's link and the JSON and PDF
// files; QTemporaryDir deletes it with its contents when the fixture is destroyed.
class FindingAndFiles : public ToolsTest {
  protected:
    QTemporaryDir dir;
};

// Looks up the number the serial port list gives a device path. It returns 0 when the path is not
// listed, so ASSERT_GT(quiet, 0) catches a device the refresh did not pick up.
int portNumberOf(const std::string &device) {
    for (const SerialPortInfo &port : SerialPorts())
        if (port.device == device)
            return port.number;
    return 0;
}

// The silent port is tried and not kept; the answering one is selected; the program's
// own port stays closed all the while.
TEST_F(FindingAndFiles, FindControllerSelectsThePortThatAnswers) {
    // A second simulator on its own link path answers nothing. It is registered and the port list
    // refreshed before runProgram, so the program lists it beside the main simulator's port.
    qensim::Options options;
    options.lineTiming = true;
    options.link = dir.filePath("silent").toStdString();
    qensim::Simulator silent(options);
    std::string error;
    ASSERT_TRUE(silent.start(&error)) << error;
    silent.setFault(qensim::Fault::Silent);
    AddSerialDevice(silent.devicePath());
    RefreshSerialPorts();
    runProgram([&] {
        int quiet = portNumberOf(silent.devicePath()), live = portNumberOf(sim->devicePath());
        ASSERT_GT(quiet, 0);
        // The silent port is preselected, so the expected final selection of the live port shows
        // the search moved off the current choice.
        SetCtrlVal(child, PanelCom::COMSELECT, quiet);
        auto *button = PanelWidget(child)->findChild<QPushButton *>("FIND_CONTROLLER_BUTTON");
        ASSERT_NE(button, nullptr);
        SaveScreenshot(PanelWidget(child), "com_configure_find");
        button->click();
        auto *window = static_cast<FindControllerWindow *>(toolWindow("FIND_CONTROLLER"));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        // The long limit leaves time for the silent port to go unanswered before the search ends.
        ASSERT_TRUE(SpinUntil([&] { return !window->running(); }, 60000));
        auto *table = window->findChild<QTableWidget *>("FIND_TABLE");
        // Results are keyed by device path (column 0) to their outcome (column 1), so the checks
        // do not depend on row order.
        std::map<std::string, std::string> answers;
        for (int row = 0; row < table->rowCount(); ++row)
            answers[table->item(row, 0)->text().toStdString()] =
                table->item(row, 1)->text().toStdString();
        EXPECT_EQ(answers[sim->devicePath()], "controller answered");
        EXPECT_EQ(answers[silent.devicePath()], "no answer");
        int selected = 0;
        GetCtrlVal(child, PanelCom::COMSELECT, &selected);
        EXPECT_EQ(selected, live);
        EXPECT_TRUE(window->findChild<QLabel *>("FIND_PROGRESS")
                        ->text()
                        .startsWith(QString::fromStdString("The controller answers on " +
                                                           sim->devicePath())));
        EXPECT_EQ(TheLink().comConfigure_success_flag(), 0); // nothing opened for the program
        SaveScreenshot(window, "find_controller");
        window->hide();
        clickQuit();
    });
    // Checked after quitting: the silent simulator recorded no write to register 2550 while it was
    // tried.
    EXPECT_EQ(silent.writesTo(2550), 0);
}

TEST_F(FindingAndFiles, ComparesTwoFilesAndWritesAReport) {
    std::string saved = dir.filePath("saved.json").toStdString();
    std::string changed = dir.filePath("changed.json").toStdString();
    std::string pdf = dir.filePath("report.pdf").toStdString();
    // The chooser's answers: parameters are saved to saved.json; the comparison takes saved then
    // changed; the report goes to report.pdf with changed.json as its reference.
    chosen[FilePurpose::SaveParameters] = saved;
    chosen[FilePurpose::FirstOfTwo] = saved;
    chosen[FilePurpose::SecondOfTwo] = changed;
    chosen[FilePurpose::Report] = pdf;
    chosen[FilePurpose::ReportReference] = changed;
    runConnected([&] {
        EXPECT_TRUE(waitForReadings());
        choose("TOOLS_SAVE");
        auto status = [] {
            return toolWindow("PARAMETER_WINDOW")->findChild<QLabel *>("PARAMETER_STATUS");
        };
        // The status counts the registers saved; the 30 s limit covers reading them all from the
        // simulator.
        ASSERT_TRUE(SpinUntil([&] { return status()->text().startsWith("Saved 70"); }, 30000));
        QFile file(QString::fromStdString(saved));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QJsonArray registers = root["registers"].toArray();
        // Registers 2550 and 2629 get their raw value raised by 2. For example, 2550 goes from 60
        // to 62, which the comparison shows as "60.00 V (raw 60)" against "62.00 V (raw 62)".
        for (qsizetype i = 0; i < registers.size(); ++i) {
            QJsonObject r = registers[i].toObject();
            if (r["address"].toInt() == 2550 || r["address"].toInt() == 2629)
                r["raw"] = r["raw"].toInt() + 2;
            // toObject() returns a copy, so the edited object must be put back into the array. The
            // same applies to the array in root.
            registers[i] = r;
        }
        registers.removeLast(); // one register in the first file only
        root["registers"] = registers;
        QFile out(QString::fromStdString(changed));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(root).toJson());
        out.close();

        choose("TOOLS_DIFF_FILES");
        QWidget *diff = toolWindow("FILE_DIFF");
        ASSERT_NE(diff, nullptr);
        auto *table = diff->findChild<QTableWidget *>("FILE_DIFF_TABLE");
        // Three rows: the two raised registers in address order, then the register removed from
        // the second file.
        ASSERT_EQ(table->rowCount(), 3);
        EXPECT_EQ(table->item(0, 0)->text(), "2550");
        EXPECT_EQ(table->item(0, 2)->text(), "60.00 V (raw 60)");
        EXPECT_EQ(table->item(0, 3)->text(), "62.00 V (raw 62)");
        EXPECT_EQ(table->item(1, 0)->text(), "2629");
        EXPECT_EQ(table->item(2, 3)->text(), "not in the file");
        EXPECT_TRUE(diff->findChild<QLabel *>("FILE_DIFF_SUMMARY")->text().startsWith("3 "));
        SaveScreenshot(diff, "compare_two_files");
        diff->hide();

        choose("TOOLS_REPORT");
        ASSERT_TRUE(
            SpinUntil([&] { return status()->text().startsWith("Wrote the report"); }, 30000))
            << status()->text().toStdString();
        // Against changed.json, the report counts only the two raised registers, not the one
        // missing from the reference.
        EXPECT_TRUE(status()->text().endsWith("(2 registers differ from " +
                                              QString::fromStdString(changed) + ")"))
            << status()->text().toStdString();
        QFile report(QString::fromStdString(pdf));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        // The first five bytes are the PDF signature, so a real PDF was written rather than an
        // empty or text file.
        EXPECT_TRUE(report.read(5) == "%PDF-");
        SaveScreenshot(toolWindow("PARAMETER_WINDOW"), "parameter_report_written");
    });
}

} // namespace
