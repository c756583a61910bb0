// TOOLS -> "Test results…": the end-of-line results database searched (serial number,
// plan, days, verdict), the first-pass yield per plan and day, and for each measurement a
// histogram of its values between its limits with its Cpk; the runs found exported to CSV.
#pragma once

#include "tools/desktop/tool_window.h"
#include "tools/testplan/results_query.h"

#include <memory>

class QChart;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

class ResultsWindow : public ToolWindow {
  public:
    explicit ResultsWindow(QWidget *parent);
    // Opens the database the end-of-line window uses, and searches with the filter shown.
    void refresh();

  private:
    RunFilter filter() const;
    void showRuns(const std::vector<RunRow> &runs);
    void showYield(const std::vector<YieldRow> &yield);
    void showMeasurements();
    void showHistogram(int index);
    void exportCsv();

    QLineEdit *serial_;
    QLineEdit *plan_;
    QLineEdit *from_;
    QLineEdit *to_;
    QComboBox *verdict_;
    QLabel *where_;
    QTableWidget *runs_;
    QTableWidget *yield_;
    QListWidget *measurementList_;
    QChart *histogram_;
    QLabel *capability_;
    std::unique_ptr<ResultsStore> store_;
    std::vector<Measurement> measurements_;
};
