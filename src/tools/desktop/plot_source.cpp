/*
 * Feeds the plots either from live readings or from a loaded recording. Live, the history keeps
 * only the last 11 minutes and refreshes on update(). A recording is loaded whole into a history
 * with no practical limit, its times moved onto the monotonic clock. Its first and last readings
 * fix the start, the end, "now" and the summary.
 */
#include "tools/desktop/plot_source.h"

#include "platform/runtime.h"
#include "tools/common/wall_clock.h"
#include "tools/live/plot_ticks.h"
#include "tools/live/plot_time_view.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {
constexpr long long LIVE_KEPT_MS = 11 * 60 * 1000; // the longest view, and a minute more
} // namespace

QString ClockText(long long monotonicMs, bool tenths) {
    QDateTime at = WallClockOf(monotonicMs);
    QString text = at.toString("HH:mm:ss");
    // Tenths come from the milliseconds: 537 ms gives ".5".
    return tenths ? text + "." + QString::number(at.time().msec() / 100) : text;
}

PlotSource::PlotSource() : history_(LIVE_KEPT_MS) {}

PlotSource::PlotSource(const Recording &recording)
    : history_(std::numeric_limits<long long>::max() / 4), recording_(true) {
    for (size_t i = 0; i < recording.readings.size(); ++i) {
        LiveReading reading = recording.readings[i];
        // Recorded times are wall-clock times; converting them lets the same clock text and views
        // serve live data and recordings alike.
        reading.timeMs = MonotonicOfWallClock(reading.timeMs);
        history_.add(reading, recording.afterGap[i]);
    }
    startMs_ = history_.oldestMs();
    endMs_ = history_.newestMs();
    summary_ = QString("%1 readings, %2 to %3 (%4)")
                   .arg(recording.readings.size())
                   .arg(ClockText(startMs_, false), ClockText(endMs_, false),
                        QString::fromStdString(DurationText(endMs_ - startMs_)));
}

void PlotSource::update() {
    if (!recording_)
        history_.update();
}

long long PlotSource::nowMs() const {
    return recording_ ? endMs_ : MonotonicClockMs();
}

long long PlotSource::longestMs() const {
    // A recording longer than the usual longest view gets its own length plus a second, so all of
    // it fits in one view.
    return recording_ ? std::max(endMs_ - startMs_ + 1000, PlotTimeView::LONGEST_MS)
                      : PlotTimeView::LONGEST_MS;
}

QString PlotSource::pictureTitle() const {
    return recording_ ? "qentool recording, " : "qentool live plots, ";
}
