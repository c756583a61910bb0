// Before "Restore factory settings" goes to the controller (from the parameter page or the
// debug panel): the six tables are read fresh and kept as a snapshot, and the user is
// asked once, naming that snapshot. Nothing is sent unless they say yes; the other test
// and command rows act as specified.
#pragma once

#include "tools/workshop/transfers.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

class QWidget;

class FactoryRestoreGuard : public QObject {
  public:
    // portText tells the snapshot where the values came from; said() reports in the
    // status bar's words ("Restore factory settings: not sent, ...").
    FactoryRestoreGuard(QWidget *parent, std::function<std::string()> portText,
                        std::function<void(const std::string &)> said);

    // Asked before an "OK" writes (tools/write_guards.h): false holds a factory restore
    // back while the snapshot is kept and the question asked; it then goes or not.
    bool allows(int table, int record, double raw);

  private:
    void step();
    void finish(bool send, const std::string &text);

    QWidget *parent_;
    std::function<std::string()> portText_;
    std::function<void(const std::string &)> said_;
    TableRead read_;
    QTimer timer_;
    bool busy_ = false;
    double raw_ = 0;
};
