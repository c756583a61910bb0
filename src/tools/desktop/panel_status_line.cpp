/*
 * Builds a one-row status strip: the link state at its own width on the left, a sunken vertical
 * rule, then the outcome of the last write taking the rest of the width (stretch 1, Expanding).
 * The strip puts itself at the end of the panel's layout.
 */
#include "tools/desktop/panel_status_line.h"

#include "tools/desktop/elided_label.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>

PanelStatusLine::PanelStatusLine(QWidget *panel) : QWidget(panel) {
    setObjectName("PANEL_STATUS_LINE");
    setAccessibleName("Status");
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(6, 2, 6, 2);
    link_ = new ElidedLabel(this, "PANEL_STATUS_LINK", 120);
    link_->setNeverCut(true);
    write_ = new ElidedLabel(this, "PANEL_STATUS_WRITE", 60);
    write_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::VLine);
    rule->setFrameShadow(QFrame::Sunken);
    line->addWidget(link_);
    line->addWidget(rule);
    line->addWidget(write_, 1);
    // Only a box layout takes it; otherwise the widget is created but placed nowhere.
    if (auto *layout = qobject_cast<QBoxLayout *>(panel->layout()))
        layout->addWidget(this);
}

void PanelStatusLine::setLink(const std::string &text, bool live) {
    // Green when the link is live, orange-brown otherwise.
    link_->setLook(live ? QColor(0x1b, 0x6e, 0x1b) : QColor(0xa0, 0x40, 0x00), true);
    link_->setWholeText(text);
}

void PanelStatusLine::setLastWrite(const std::string &text) {
    write_->setWholeText(text);
}
