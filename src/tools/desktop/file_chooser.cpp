/*
 * Asks the user for a file to open or save, with one dialog per FilePurpose, and returns its path.
 * The result is an empty string when the user cancels. A chooser set through SetFileChooser
 * replaces every dialog, so tests can answer without a window. Setting an empty function brings
 * the dialogs back, since ChooseFile tests it for emptiness.
 */
#include "tools/desktop/file_chooser.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>

namespace {
// File-wide, so one replacement serves every caller until it is replaced.
std::function<std::string(FilePurpose)> replacement;
} // namespace

void SetFileChooser(std::function<std::string(FilePurpose)> chooser) {
    replacement = std::move(chooser);
}

std::string ChooseFile(FilePurpose purpose, QWidget *parent) {
    if (replacement)
        return replacement(purpose);
    // Save dialogs propose a name stamped to the minute, such as controller-<stamp>.json. Two
    // saves in the same minute propose the same name.
    QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmm");
    // Every dialog, open or save, starts in the home folder.
    QString home = QDir::homePath();
    QString chosen;
    switch (purpose) {
    case FilePurpose::SaveParameters:
        chosen = QFileDialog::getSaveFileName(parent, "Save parameters",
                                              home + "/controller-" + stamp + ".json",
                                              "Parameter files (*.json)");
        break;
    case FilePurpose::OpenParameters:
        chosen = QFileDialog::getOpenFileName(parent, "Parameter file", home,
                                              "Parameter files (*.json);;All files (*)");
        break;
    // Both files of a comparison use the same dialog, which differs only in its title.
    case FilePurpose::FirstOfTwo:
    case FilePurpose::SecondOfTwo:
        chosen = QFileDialog::getOpenFileName(
            parent,
            purpose == FilePurpose::FirstOfTwo ? "First parameter file" : "Second parameter file",
            home, "Parameter files (*.json);;All files (*)");
        break;
    case FilePurpose::Report:
        chosen = QFileDialog::getSaveFileName(parent, "Parameter report",
                                              home + "/parameters-" + stamp + ".pdf",
                                              "PDF documents (*.pdf)");
        break;
    case FilePurpose::ReportReference:
        // Cancel returns an empty path here too; the title tells the user this means no reference
        // file.
        chosen =
            QFileDialog::getOpenFileName(parent, "A parameter file to compare with (Cancel: none)",
                                         home, "Parameter files (*.json);;All files (*)");
        break;
    case FilePurpose::OpenRecording:
        chosen = QFileDialog::getOpenFileName(parent, "Open a recording", home,
                                              "Recordings (*.csv);;All files (*)");
        break;
    case FilePurpose::Recording:
        chosen = QFileDialog::getSaveFileName(
            parent, "Record live data", home + "/ride-" + stamp + ".csv", "CSV files (*.csv)");
        break;
    case FilePurpose::Picture:
        chosen = QFileDialog::getSaveFileName(
            parent, "Save the plots", home + "/plots-" + stamp + ".png", "PNG pictures (*.png)");
        break;
    case FilePurpose::PlotData:
        chosen =
            QFileDialog::getSaveFileName(parent, "Export the plotted values",
                                         home + "/plots-" + stamp + ".csv", "CSV files (*.csv)");
        break;
    case FilePurpose::TestPlan:
        chosen =
            QFileDialog::getOpenFileName(parent, "Choose a test plan", home, "Test plans (*.json)");
        break;
    case FilePurpose::ResultsCsv:
        chosen =
            QFileDialog::getSaveFileName(parent, "Export the test results",
                                         home + "/results-" + stamp + ".csv", "CSV files (*.csv)");
        break;
    case FilePurpose::FaultHistoryText:
        chosen =
            QFileDialog::getSaveFileName(parent, "Save the fault history",
                                         home + "/faults-" + stamp + ".txt", "Text files (*.txt)");
        break;
    case FilePurpose::TrafficText:
        chosen = QFileDialog::getSaveFileName(
            parent, "Save the traffic", home + "/traffic-" + stamp + ".txt", "Text files (*.txt)");
        break;
    }
    // A cancelled dialog leaves chosen empty, so the caller gets an empty string.
    return chosen.toStdString();
}
