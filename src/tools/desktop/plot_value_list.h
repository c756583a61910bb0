// The list of values beside the plots: a tick for each (plotted or not), its colour on the
// charts, and, while the mouse is over the charts, its value at the cursor, right-aligned
// in its row. It is the charts' legend too, so the charts keep their whole height.
#pragma once

#include <QListWidget>

#include <string>

class PlotValueList : public QListWidget {
  public:
    explicit PlotValueList(QWidget *parent = nullptr);
    // A value of the live record, drawn in colour on the chart named chart.
    void addValue(const QString &name, int record, const QColor &colour, const QString &chart);
    // What the value shows at the cursor; "" clears it.
    void setCursorValue(int record, const QString &text);
    void clearCursorValues();
    QSize sizeHint() const override;
    // The record of row i.
    static int recordOf(const QListWidgetItem *item);
};
