// Readings that are not known to be current are marked, their values left as they are:
// the live readouts, status rings and fault list are greyed while no live reading has come
// for a while (or none yet), and a parameter page whose table has not been read since the
// port opened says so in a line above its rows.
#pragma once

#include "journal/link_journal.h"

#include <QObject>

#include <string>
#include <vector>

class QLabel;
class QWidget;

class StaleMarking {
  public:
    StaleMarking(); // needs the program's panels, on the UI thread
    // live: the live readings are current. Tables read since the port opened are found in
    // the journal.
    void update(bool live);
    bool liveMarkedStale() const { return liveStale_; }

  private:
    struct PageBanner {
        int table; // 1-6
        QLabel *banner;
    };
    void addBanner(int page, int table);

    struct LiveWidget {
        QWidget *widget;
        QWidget *veil; // over it while its reading is not current
    };
    std::vector<LiveWidget> liveWidgets_;
    std::vector<PageBanner> banners_;
    bool liveStale_ = false;
    bool first_ = true;
};

// The text of a page's banner, for tests and screenshots.
extern const char *const NOT_READ_YET;
// What a page not read since the opening says: NOT_READ_YET, or that its last read came
// to nothing and how to ask again ("not read: no answer after 3 tries — choose another
// tab, then this one, to read it again").
std::string PageBannerText(const ReadLoss &lastLost, long long openedMs);
