/*
 * Builds the main window's bottom bar from eliding labels: port, link, faults and last write, plus
 * a recording label at the end that is hidden until it has text. Each setter restyles and refills
 * one label. A mouse release on the faults label is taken by the event filter and handed to
 * onFaultsClicked when that is set.
 */
#include "tools/desktop/status_bar.h"

#include "tools/desktop/elided_label.h"

#include <QEvent>

StatusBar::StatusBar(QWidget *parent) : QStatusBar(parent) {
    setObjectName("STATUS_BAR");
    setSizeGripEnabled(false); // the window has its own edges
    setAccessibleName("Status");
    port_ = new ElidedLabel(this, "STATUS_PORT", 80);
    link_ = new ElidedLabel(this, "STATUS_LINK", 120);
    link_->setNeverCut(true); // the link's state is the one part never cut short
    faults_ = new ElidedLabel(this, "STATUS_FAULTS", 80);
    write_ = new ElidedLabel(this, "STATUS_WRITE", 80);
    recording_ = new ElidedLabel(this, "STATUS_RECORDING", 80);
    recording_->setLook(QColor(0xb0, 0x00, 0x00), true);
    recording_->hide();
    // Each part is given its whole text where the window is wide enough; the faults and
    // the last write take what is left over.
    faults_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    write_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(port_);
    addWidget(link_);
    addWidget(faults_);
    addWidget(write_);
    // As a permanent widget the recording label sits at the right end, where QStatusBar's
    // temporary messages do not cover it.
    addPermanentWidget(recording_);
    faults_->setCursor(Qt::PointingHandCursor);
    faults_->installEventFilter(this);
}

void StatusBar::setPort(const std::string &text) {
    port_->setWholeText(text);
}

void StatusBar::setLink(const std::string &text, bool live) {
    link_->setLook(live ? QColor(0x1b, 0x6e, 0x1b) : QColor(0xa0, 0x40, 0x00), true);
    link_->setWholeText(text);
}

void StatusBar::setFaults(const std::string &text, bool current) {
    // Text holding "fault:" or "faults:" counts as naming faults. Text that is not current is grey
    // whatever it says; current text with neither marker gets an empty QColor().
    bool any =
        text.find("fault:") != std::string::npos || text.find("faults:") != std::string::npos;
    faults_->setLook(!current ? QColor(Qt::gray) : any ? QColor(0xc0, 0, 0) : QColor(), false);
    faults_->setWholeText(text);
}

void StatusBar::setLastWrite(const std::string &text) {
    write_->setWholeText(text);
}

void StatusBar::setRecording(const std::string &text, Recording state) {
    // Going and Stopped each get their own colour, and Done gets QColor(). Any state but Done
    // passes true as the second argument.
    recording_->setLook(state == Recording::Going     ? QColor(0xb0, 0x00, 0x00)
                        : state == Recording::Stopped ? QColor(0xa0, 0x40, 0x00)
                                                      : QColor(),
                        state != Recording::Done);
    recording_->setWholeText(text);
    // An empty text hides the label, so setRecording("") clears it from the bar.
    recording_->setVisible(!text.empty());
}

bool StatusBar::eventFilter(QObject *watched, QEvent *event) {
    // The click is consumed only when a handler is set; otherwise the event goes on to the base
    // class.
    if (watched == faults_ && event->type() == QEvent::MouseButtonRelease && onFaultsClicked) {
        onFaultsClicked();
        return true;
    }
    return QStatusBar::eventFilter(watched, event);
}
