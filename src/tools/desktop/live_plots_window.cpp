/*
 * Plots live readings, or a recording read from a file, against a movable time window. PlotSource
 * supplies the readings and the current moment. view_ turns that moment into a from–to range,
 * following the present or held in place. PlotInteraction reports the mouse's cursor, zooms and
 * drags back through four callbacks. Every path ends in redraw(), which draws the charts, the
 * cursor readout, the slider's place and the note. A live source is polled by the timer; a
 * recording changes only through the slider, the span or the mouse.
 */
#include "tools/desktop/live_plots_window.h"

#include "platform/qt_view.h"
#include "platform/runtime.h"
#include "registers/live_records.h"
#include "tools/common/wall_clock.h"
#include "tools/desktop/elided_label.h"
#include "tools/desktop/file_chooser.h"
#include "tools/desktop/plot_charts.h"
#include "tools/desktop/plot_interaction.h"
#include "tools/desktop/plot_saving.h"
#include "tools/desktop/plot_value_list.h"
#include "tools/link/link_status.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int TICK_MS = 100; // the fastest the charts are drawn again
// How far, in pixels, a followed live chart may move before it is drawn again (see tick()).
constexpr double PACE_PIXELS = 4;

struct Span {
    const char *text;
    long long ms;
};
const Span spans[] = {{"30 s", 30'000}, {"2 min", 120'000}, {"10 min", 600'000}};

// A reading this close to the cursor's moment is the one read there; farther, a gap.
constexpr long long CURSOR_REACH_MS = 1'000;

const char *const cursorHint =
    "Point at a chart to read every value at that moment · wheel: zoom the time · drag: move "
    "along it · double-click: the chosen window again";

} // namespace

LivePlotsWindow::LivePlotsWindow(QWidget *parent) : LivePlotsWindow(parent, PlotSource()) {}

LivePlotsWindow::LivePlotsWindow(QWidget *parent, const Recording &recording)
    : LivePlotsWindow(parent, PlotSource(recording)) {}

LivePlotsWindow::LivePlotsWindow(QWidget *parent, PlotSource source)
    : ToolWindow(parent, source.live() ? "LIVE_PLOTS" : "RECORDING_PLOTS",
                 source.live() ? "Live plots" : "Recording", Qt::Window),
      source_(std::move(source)), view_(spans[0].ms, source_.longestMs()), live_(LiveCatalogue()) {
    QLayout *controls = makeControls();
    // One line, whatever the width: the values at the cursor stand in the list beside
    // their names; this line has the time and the fault words (its accessible name has all).
    readout_ = new ElidedLabel(this, "PLOT_CURSOR", 120);
    readout_->setWholeText(cursorHint);
    choice_ = new PlotValueList;
    charts_ = new PlotCharts(this, choice_);
    scroll_ = new QScrollArea;
    scroll_->setWidget(charts_->stack());
    scroll_->setWidgetResizable(true);
    // The callbacks, in order, handle a moved cursor, a zoomed or dragged view, the double-click
    // that restores the chosen span, and a redraw deferred to the event loop.
    interaction_ =
        new PlotInteraction(this, *charts_, view_, [this] { return source_.nowMs(); },
                            {[this] { showCursor(); }, [this] { viewMoved(); },
                             [this] {
                                 view_.setSpan(spanOfChoice());
                                 redraw();
                             },
                             [this] { QTimer::singleShot(0, this, [this] { redraw(); }); }});
    auto *body = new QHBoxLayout;
    body->addWidget(choice_);
    body->addWidget(scroll_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(readout_);
    layout->addLayout(body, 1);
    if (!source_.live()) {
        slider_ = new QSlider(Qt::Horizontal);
        slider_->setObjectName("PLOT_SLIDER");
        slider_->setAccessibleName("Place in the recording");
        slider_->setToolTip("Where the view ends in the recording");
        // The slider counts tenths of a second. For example, a 65,000 ms recording gives a range
        // of 0 to 650, and a value of 300 ends the view 30,000 ms in.
        slider_->setRange(0, static_cast<int>((source_.endMs() - source_.startMs()) / 100));
        slider_->setValue(slider_->maximum());
        layout->addWidget(slider_);
        connect(slider_, &QSlider::valueChanged, this, [this](int tenths) { slid(tenths); });
        // This index change already redraws through the connection made in makeControls; the span
        // is set here as well, so the view holds it either way.
        span_->setCurrentIndex(span_->count() - 1); // the whole recording first
        view_.setSpan(spanOfChoice());
        note_->setText(source_.summary());
    }
    connect(choice_, &QListWidget::itemChanged, this, [this] { redraw(); });
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start(TICK_MS);
    sizeWithinScreen(QSize(980, 760));
}

// The window's choice of span, Pause (live only), the two saves and the note.
QLayout *LivePlotsWindow::makeControls() {
    auto *controls = new QHBoxLayout;
    auto *spanLabel = new QLabel("&Window:");
    controls->addWidget(spanLabel);
    span_ = new QComboBox;
    spanLabel->setBuddy(span_);
    span_->setObjectName("PLOT_SPAN");
    span_->setAccessibleName("Time window");
    for (const Span &s : spans)
        span_->addItem(s.text);
    if (!source_.live())
        span_->addItem("whole recording");
    controls->addWidget(span_);
    pause_ = new QPushButton("&Pause");
    pause_->setObjectName("PLOT_PAUSE");
    pause_->setCheckable(true);
    pause_->setVisible(source_.live()); // a recording does not move
    controls->addWidget(pause_);
    auto *save = new QPushButton("Save as P&NG…");
    save->setObjectName("PLOT_SAVE");
    controls->addWidget(save);
    auto *exportCsv = new QPushButton("E&xport CSV…");
    exportCsv->setObjectName("PLOT_EXPORT");
    exportCsv->setToolTip("Every reading of the values plotted, over the time shown");
    controls->addWidget(exportCsv);
    note_ = new QLabel;
    note_->setObjectName("PLOT_NOTE");
    note_->setWordWrap(true); // a long note takes a second line, never the screen's width
    controls->addWidget(note_, 1);
    connect(span_, &QComboBox::currentIndexChanged, this, [this] {
        view_.setSpan(spanOfChoice());
        redraw();
    });
    connect(pause_, &QPushButton::toggled, this, [this](bool on) { togglePause(on); });
    connect(save, &QPushButton::clicked, this, [this] { saveAsPng(); });
    connect(exportCsv, &QPushButton::clicked, this, [this] { this->exportCsv(); });
    return controls;
}

LivePlotsWindow *LivePlotsWindow::OpenRecording(const std::string &path, QWidget *parent,
                                                std::string *error) {
    Recording recording;
    if (!ReadRecording(path, &recording, error))
        return nullptr;
    auto *window = new LivePlotsWindow(parent, recording);
    window->setWindowTitle("Recording — " + QString::fromStdString(path).section('/', -1));
    // Deleted on close, unlike the live window; the caller's pointer is then no longer valid.
    window->setAttribute(Qt::WA_DeleteOnClose); // one window a recording, gone once closed
    BringUpWindow(window);
    // Drawn once the window is up, since the timer never redraws a recording.
    window->redraw();
    return window;
}

long long LivePlotsWindow::spanOfChoice() const {
    // currentIndex() is -1 when nothing is chosen, which is read as the first span.
    int index = std::max(0, span_->currentIndex());
    if (index < static_cast<int>(std::size(spans)))
        return spans[index].ms;
    // Only "whole recording" reaches this line: the recording's length, but never less than
    // SHORTEST_MS, so a very short recording still gets a usable window.
    return std::max(source_.endMs() - source_.startMs(), PlotTimeView::SHORTEST_MS);
}

// The slider moved: the view ends that far into the recording.
void LivePlotsWindow::slid(int tenths) {
    long long end = source_.startMs() + tenths * 100LL;
    long long now = source_.nowMs();
    // Pans by the difference from the current end, so the window keeps its span and only moves.
    view_.pan(end - view_.endMs(now), now);
    redraw();
}

void LivePlotsWindow::showRecordingPlace() {
    if (!slider_)
        return;
    // Blocked so that setting the value does not call slid() and pan the view a second time.
    QSignalBlocker quiet(slider_);
    slider_->setValue(static_cast<int>((view_.endMs(source_.nowMs()) - source_.startMs()) / 100));
}

std::vector<bool> LivePlotsWindow::chosenRecords() const {
    // Indexed by record number; any record not in the list stays unchosen.
    std::vector<bool> chosen(DATAITEM_OR_NUM, false);
    for (int i = 0; i < choice_->count(); ++i)
        chosen[PlotValueList::recordOf(choice_->item(i))] =
            choice_->item(i)->checkState() == Qt::Checked;
    return chosen;
}

void LivePlotsWindow::tick() {
    if (!source_.live())
        return; // a recording changes only when the user moves along it
    source_.update();
    if (!isVisible() || !view_.following())
        return; // a held view changes only when the user moves it
    // Drawn again once the picture has moved about four pixels (or a second has passed):
    // a wider window, or a narrower chart, is drawn less often.
    double width = std::max(100.0, charts_->plotWidth());
    // For example, a 30,000 ms span on an 800 px chart gives 30000*4/800 = 150 ms, while a 10 min
    // span gives 3,000 ms, clamped to 1,000. The 100 px floor keeps a narrow chart from forcing a
    // redraw on every tick.
    long long pace = std::clamp(static_cast<long long>(view_.spanMs() * PACE_PIXELS / width),
                                static_cast<long long>(TICK_MS), 1000LL);
    // Subtracting half a tick lets a redraw that falls due just short of a tick boundary happen on
    // that tick, instead of one tick late.
    if (MonotonicClockMs() - lastDrawMs_ >= pace - TICK_MS / 2)
        redraw(Charts::InView);
}

void LivePlotsWindow::redraw(Charts which) {
    long long now = source_.nowMs();
    long long from = view_.startMs(now), to = view_.endMs(now);
    // Stamped before drawing; tick() measures its pace from this stamp.
    lastDrawMs_ = MonotonicClockMs();
    charts_->draw(source_.history(), from, to, chosenRecords(),
                  which == Charts::InView ? scroll_->viewport() : nullptr);
    showCursor();
    showRecordingPlace();
    sayNote(from);
}

void LivePlotsWindow::sayNote(long long fromMs) {
    // Order of precedence: a recording's summary, then the pause, then a window that starts after
    // the newest live reading.
    if (!source_.live())
        note_->setText(source_.summary());
    else if (pausedAtMs_ >= 0)
        note_->setText("Paused at " + ClockText(pausedAtMs_, false) + " — readings are still kept");
    else
        note_->setText(source_.history().newestMs() >= fromMs
                           ? QString()
                           : "No live readings in this window yet");
}

// The cursor: a line at the mouse's moment across every chart, each value plotted at that
// moment (the reading nearest to it) beside its name, the time and fault words above.
void LivePlotsWindow::showCursor() {
    double share = interaction_->cursorShare();
    charts_->showCursor(share);
    // A share outside 0 to 1 means the mouse is off the charts, so the hint comes back and the
    // list's values are cleared.
    if (share < 0 || share > 1) {
        readout_->setWholeText(cursorHint);
        choice_->clearCursorValues();
        return;
    }
    long long now = source_.nowMs();
    // For example, a 30,000 ms span with share 0.25 reads the moment 7,500 ms after the view's
    // start.
    long long at = view_.startMs(now) + std::llround(share * view_.spanMs());
    QStringList values;
    std::vector<bool> chosen = chosenRecords();
    const LiveReading *reading = source_.history().nearest(at, CURSOR_REACH_MS);
    for (int record : charts_->records()) {
        const RegisterInfo &info = live_.at(record);
        QString value =
            reading ? QString::fromStdString(info.displayText(reading->words[record])) : QString();
        choice_->setCursorValue(record, chosen[record] ? value : QString());
        if (chosen[record] && reading)
            values << QString::fromStdString(info.label) + " " + value;
    }
    QString faultLine;
    if (reading) { // and the fault words, which no chart shows
        int faults[FAULT_WORD_COUNT];
        QStringList words;
        for (int i = 0; i < FAULT_WORD_COUNT; ++i) {
            faults[i] = reading->words[LIVE_FAULT_WORD_1 + i];
            // Masked to 16 bits and shown as four upper-case hex digits, so a word read as -1
            // shows as 0xFFFF.
            words << "0x" + QString("%1").arg(faults[i] & 0xFFFF, 4, 16, QChar('0')).toUpper();
        }
        faultLine =
            "fault words " + words.join(" ") + " — " + QString::fromStdString(FaultSummary(faults));
        values << faultLine;
    }
    QString time = WallClockOf(at).toString("HH:mm:ss.zzz");
    QString line = reading ? time + "   " + faultLine : time + "   no reading at this moment";
    readout_->setWholeText(line.toStdString());
    // The visible line is kept short; the accessible name also carries every chosen value, with
    // its label.
    readout_->setAccessibleName(reading ? time + "   " + values.join(" · ") : line);
}

// Zoomed or dragged: a view held in the past says so as Pause does.
void LivePlotsWindow::viewMoved() {
    if (source_.live() && !view_.following() && pausedAtMs_ < 0) {
        pausedAtMs_ = source_.nowMs();
        // Blocked so that togglePause() does not run, because its hold(now) would move the view
        // away from where the user has just put it.
        QSignalBlocker quiet(pause_);
        pause_->setChecked(true);
        pause_->setText("&Resume");
    }
    redraw();
}

void LivePlotsWindow::togglePause(bool paused) {
    long long now = source_.nowMs();
    if (paused) {
        // Held at the present moment; readings keep arriving, and the note says so.
        view_.hold(now);
        pausedAtMs_ = now;
    } else {
        view_.follow();
        pausedAtMs_ = -1;
    }
    pause_->setText(paused ? "&Resume" : "&Pause");
    redraw();
}

void LivePlotsWindow::saveAsPng() {
    std::string path = ChooseFile(FilePurpose::Picture, this);
    if (path.empty())
        return;
    // Draws every chart first, because InView redraws can leave charts scrolled out of sight not
    // yet drawn.
    redraw(Charts::All); // the picture holds every chart, scrolled into view or not
    long long now = source_.nowMs();
    note_->setText(SavePlotPicture(path, *charts_, source_.pictureTitle(), view_.startMs(now),
                                   view_.endMs(now), font()));
}

void LivePlotsWindow::exportCsv() {
    std::vector<bool> chosen = chosenRecords();
    std::vector<RegisterInfo> values;
    for (int record : charts_->records())
        if (chosen[record])
            values.push_back(live_.at(record));
    if (values.empty()) {
        note_->setText("Nothing is plotted: tick a value on the left first");
        return;
    }
    // Polled first, so the export includes the newest readings and not only those at the last
    // tick.
    source_.update();
    long long now = source_.nowMs();
    long long from = view_.startMs(now), to = view_.endMs(now);
    // Checked before asking for a path, so the user is never asked where to save an empty file.
    if (source_.history().readings(from, to).empty()) {
        note_->setText("No readings in the time shown: nothing to export");
        return;
    }
    std::string path = ChooseFile(FilePurpose::PlotData, this);
    if (!path.empty())
        note_->setText(ExportPlotReadings(path, source_.history(), values, from, to));
}
