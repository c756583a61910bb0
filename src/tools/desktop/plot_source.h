// Where the plots' readings come from: the link journal as the live replies come (a view
// that follows now), or a recording read back (a fixed stretch looked through). What
// differs between the two is said here, once.
#pragma once

#include "tools/live/plot_history.h"
#include "tools/live/recording_reader.h"

#include <QString>

class PlotSource {
  public:
    // The live readings of the journal, the last 11 minutes kept.
    PlotSource();
    // A recording's readings, on the journal's clock (so their times read as recorded).
    explicit PlotSource(const Recording &recording);

    bool live() const { return !recording_; }
    // Takes the readings that came since the last call (live only; a recording is whole).
    void update();
    // The moment the view's right edge stands at when it follows: now, or the recording's
    // end.
    long long nowMs() const;
    // The longest stretch worth viewing.
    long long longestMs() const;
    // A recording's first and last reading.
    long long startMs() const { return startMs_; }
    long long endMs() const { return endMs_; }
    // "412 readings, 10:00:00 to 10:06:52 (6 min 52 s)", for a recording; "" live.
    const QString &summary() const { return summary_; }
    // The picture's and the window's names for what is shown.
    QString pictureTitle() const;

    PlotHistory &history() { return history_; }
    const PlotHistory &history() const { return history_; }

  private:
    PlotHistory history_;
    bool recording_ = false;
    long long startMs_ = 0;
    long long endMs_ = 0;
    QString summary_;
};

// "10:00:05", or with tenths "10:00:05.3", of a moment of the journal's clock.
QString ClockText(long long monotonicMs, bool tenths);
