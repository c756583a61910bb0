/*
 * Drives a Recorder from one menu entry. toggle asks for a file and starts recording. tick takes
 * new rows each call and reports progress, or an unplanned stop, in the status bar. stop closes
 * the recording and leaves a summary on show for thirty seconds. The entry's words switch between
 * START and STOP to match whether a recording is running.
 */
#include "tools/desktop/recording_control.h"

#include "tools/common/csv_text.h"
#include "tools/desktop/file_chooser.h"
#include "tools/desktop/status_bar.h"

#include <QAction>
#include <QMessageBox>
#include <QTimer>

namespace {
const char *const START = "Recor&d live data…";
const char *const STOP = "Stop recor&ding";
} // namespace

RecordingControl::RecordingControl(QWidget *mainWindow, StatusBar *bar)
    : main_(mainWindow), bar_(bar) {}

RecordingControl::~RecordingControl() {
    recorder_.stop();
}

void RecordingControl::tick() {
    if (!recorder_.recording())
        return;
    std::string error;
    // A failed update means the recorder has stopped by itself, so the entry goes back to START
    // and both the status bar and a warning give the summary.
    if (!recorder_.update(&error)) {
        // It has stopped on its last whole row: what it kept is said, and why it stopped.
        if (action_)
            action_->setText(START);
        bar_->setRecording("Recording stopped: " + recorder_.summary() + " kept",
                           StatusBar::Recording::Stopped);
        QMessageBox::warning(main_, "Record live data",
                             QString::fromStdString(error + "\n\n" + recorder_.summary() +
                                                    " are kept, ending on a whole row."));
        return;
    }
    // Only the file name is shown. With no slash, find_last_of gives npos, and npos + 1 wraps to
    // 0, so the whole path is kept.
    std::string file = recorder_.path().substr(recorder_.path().find_last_of('/') + 1);
    bar_->setRecording("Recording " + file + ": " + std::to_string(recorder_.rows()) + " rows");
}

void RecordingControl::toggle() {
    if (recorder_.recording())
        return stop();
    std::string path = ChooseFile(FilePurpose::Recording, main_);
    if (path.empty())
        return;
    std::string error;
    if (!recorder_.start(path, &error, CsvFormat::Remembered())) {
        QMessageBox::warning(main_, "Record live data",
                             QString::fromStdString("Cannot record: " + error));
        return;
    }
    if (action_)
        action_->setText(STOP);
    // Shows the first status at once rather than waiting for the next tick.
    tick();
}

// What was recorded stays in the status bar for a while.
void RecordingControl::stop() {
    bool was = recorder_.recording();
    std::string error;
    if (!recorder_.stop(&error))
        QMessageBox::warning(main_, "Record live data", QString::fromStdString(error));
    if (action_)
        action_->setText(START);
    bar_->setRecording(was ? "Recorded " + recorder_.summary() : "", StatusBar::Recording::Done);
    if (was)
        QTimer::singleShot(30000, bar_, [this] {
            if (!recorder_.recording())
                bar_->setRecording("");
        });
}
