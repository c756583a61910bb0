/*
 * Marks readings that may not be current while leaving their values as they are. The constructor
 * collects each visible main-panel control named in queryItemID, and puts a banner line on every
 * parameter page that has a box layout. update takes whether live data is current. It adds or
 * removes translucent veils and tooltips only when that state flips, or on the first call. On
 * every call it sets each banner from the journal: hidden once its table has been read since the
 * port opened, otherwise showing why not.
 */
#include "tools/desktop/stale_marking.h"

#include "journal/link_journal.h"
#include "platform/qt_view.h"
#include "platform/view_backend.h"
#include "registers/dataitem.h"
#include "ui/bindings.h"
#include "ui/panels.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <algorithm>

const char *const NOT_READ_YET = "not read from the controller yet";

// A loss with no time (below zero), or from before the opening, says nothing about this session,
// so the plain NOT_READ_YET is shown. Otherwise the reason gets a "not read: " prefix unless it
// already starts with "not read"; rfind at position 0 only tests the prefix. So "no answer after 3
// tries" becomes "not read: no answer after 3 tries — choose another tab, then this one, to read
// it again".
std::string PageBannerText(const ReadLoss &lastLost, long long openedMs) {
    if (lastLost.timeMs < 0 || lastLost.timeMs < openedMs)
        return NOT_READ_YET;
    std::string why =
        lastLost.why.rfind("not read", 0) == 0 ? lastLost.why : "not read: " + lastLost.why;
    return why + " — choose another tab, then this one, to read it again";
}

namespace {

// A translucent veil over a control: its value stays readable but plainly not current.
// It lets every click through (the fault list still scrolls), and follows the control.
class Veil : public QWidget {
  public:
    // As a child of the target it moves with it, and raise puts it above the target's other
    // children. The event filter on the target keeps the veil's size equal to the target's.
    explicit Veil(QWidget *target) : QWidget(target), target_(target) {
        setObjectName("STALE_VEIL");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        target->installEventFilter(this);
        setGeometry(target->rect());
        raise();
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QColor fog = palette().color(QPalette::Window);
        // An alpha of 165 out of 255 lets the control beneath show through, faded.
        fog.setAlpha(165);
        painter.fillRect(rect(), fog);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == target_ && event->type() == QEvent::Resize)
            setGeometry(target_->rect());
        // Returning false lets the target handle its own resize; the veil only copies the new
        // size.
        return false;
    }

  private:
    QWidget *target_;
};

} // namespace

// Several IDs may lead to the same widget, so none_of keeps each widget once, with no veil yet.
// Setting tab i shows table i + 1, and every DEBUG tab shows table 6.
StaleMarking::StaleMarking() {
    for (int control : queryItemID) {
        platform::ControlState state;
        if (!platform::GetControlState(panelMain, control, &state) || !state.desc->visible)
            continue;
        QWidget *widget = ControlWidget(panelMain, control);
        auto known = [widget](const LiveWidget &w) { return w.widget == widget; };
        if (widget && std::none_of(liveWidgets_.begin(), liveWidgets_.end(), known))
            liveWidgets_.push_back({widget, nullptr});
    }
    for (int page = 0; page < TABPANEL_PAGE_COUNT; ++page)
        addBanner(panel_set_tab[page], page + 1);
    for (int page = 0; page < DBG_TAB_PAGE_COUNT; ++page)
        addBanner(panel_debug_tab[page], 6);
}

// One line of our own above the page's rows.
void StaleMarking::addBanner(int page, int table) {
    QWidget *widget = PanelWidget(page);
    auto *layout = widget ? qobject_cast<QBoxLayout *>(widget->layout()) : nullptr;
    // A page without a box layout gets no banner and is left out of banners_, so update never
    // touches it.
    if (!layout)
        return;
    auto *banner = new QLabel(NOT_READ_YET, widget);
    banner->setWordWrap(true); // a long reason wraps instead of widening the page
    banner->setObjectName("NOT_READ_BANNER");
    banner->setStyleSheet("color: #8a5a00; font-style: italic;");
    banner->setAccessibleName(NOT_READ_YET);
    // Index 0 puts the line above the page's existing rows.
    layout->insertWidget(0, banner);
    banners_.push_back({table, banner});
}

void StaleMarking::update(bool live) {
    // Veils change only on the first call, or when live equals liveStale_, meaning what is shown
    // differs from the state now. first_ forces the first call through so the tooltips are set
    // even when live is already true. Example: liveStale_ false and live false means not yet
    // marked, so veils are made and liveStale_ becomes true.
    if (first_ || live == liveStale_) {
        for (LiveWidget &w : liveWidgets_) {
            // A veil is made only where none exists, so repeated stale calls do not stack veils.
            if (!live && !w.veil) {
                w.veil = new Veil(w.widget);
                w.veil->show();
            }
            if (live) {
                // delete on a null veil does nothing, so no check is needed.
                delete w.veil;
                w.veil = nullptr;
            }
            w.widget->setToolTip(live ? QString()
                                      : "Not a current reading: no live data from "
                                        "the controller");
        }
        liveStale_ = !live;
        first_ = false;
    }
    // Banners are checked on every call, not only when the live state flips, since a table can be
    // read at any tick.
    JournalCounters counters = JournalCountersNow();
    for (const PageBanner &page : banners_) {
        int start = parameterTables[page.table - 1].items[0].address;
        long long readAt = JournalLastReadMs(start);
        // With no opening yet (openedMs below zero) no page counts as read. Otherwise a page
        // counts as read when its first item's address was read at or after the opening.
        bool read = counters.openedMs >= 0 && readAt >= counters.openedMs;
        page.banner->setVisible(!read);
        if (read)
            continue;
        QString text =
            QString::fromStdString(PageBannerText(JournalLastReadLost(start), counters.openedMs));
        // Only a changed text is set, so the label and its accessible name are not rewritten each
        // tick.
        if (page.banner->text() != text) {
            page.banner->setText(text);
            page.banner->setAccessibleName(text);
        }
    }
}
