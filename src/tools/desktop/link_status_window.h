// TOOLS -> "Link status...": the link's state and reply time-out, and the journal's
// counters, updated as they change.
#pragma once

#include "tools/desktop/tool_window.h"

class QFormLayout;
class QLabel;

class LinkStatusWindow : public ToolWindow {
  public:
    explicit LinkStatusWindow(QWidget *parent);
    void refresh();

  private:
    QLabel *add(const char *label);
    QFormLayout *form_;
    QLabel *state_, *timeout_, *retries_;
    QLabel *requests_, *accepted_, *live_, *lastLive_, *crc_, *parity_, *foreign_, *other_,
        *exceptions_, *noTable_, *timeOuts_, *partial_, *writeErrors_, *lost_, *pending_;
};
