// Fast live data, the live plots and the traffic monitor, as a technician uses them on the
// demo: switch fast live data on from TOOLS, watch the plots move, see a dropped
// controller leave a gap, and read a fault-injected exchange explained in words.
#include "serial/fast_live_data.h"
#include "tools/file_chooser.h"
#include "tools/traffic_monitor_window.h"
#include "tools_fixture.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <map>

namespace {

class LiveToolWindows : public ToolsTest {
  protected:
    // The runs of a chart's first trace that hold points, oldest first.
    static std::vector<QList<QPointF>> runsOf(const char *chart) {
        auto *view = toolWindow("LIVE_PLOTS")->findChild<QChartView *>(chart);
        std::vector<QList<QPointF>> runs;
        QString first = view->chart()->series().front()->name();
        for (QAbstractSeries *series : view->chart()->series()) {
            auto *line = static_cast<QLineSeries *>(series);
            if (line->name() == first && line->count() > 0)
                runs.push_back(line->points());
        }
        std::sort(runs.begin(), runs.end(),
                  [](const auto &a, const auto &b) { return a.front().x() < b.front().x(); });
        return runs;
    }
    static TrafficMonitorWindow *monitor() {
        return static_cast<TrafficMonitorWindow *>(toolWindow("TRAFFIC_MONITOR"));
    }
    // What the monitor shows once it has taken the journal's newest entries.
    static QStringList monitorLines() {
        monitor()->update();
        return monitor()->shownLines();
    }
    static void wait(int ms) {
        SpinUntil([] { return false; }, ms);
    }
    QTemporaryDir dir;
};

TEST_F(LiveToolWindows, PlotsMoveWithFastLiveDataAndShowGaps) {
    chosen[FilePurpose::Picture] = ScreenshotPath("live_plots_saved").toStdString();
    runConnected([this] {
        EXPECT_TRUE(waitForReadings());
        auto *fast = PanelWidget(panelMain)->findChild<QAction *>("TOOLS_FAST");
        ASSERT_TRUE(fast->isCheckable());
        EXPECT_FALSE(fast->isChecked()); // off by default
        choose("TOOLS_FAST");
        EXPECT_TRUE(FastLiveData());
        EXPECT_TRUE(
            SpinUntil([] { return status().link.find("(fast live data)") != std::string::npos; }));

        choose("TOOLS_PLOTS");
        QWidget *plots = toolWindow("LIVE_PLOTS");
        ASSERT_NE(plots, nullptr);
        EXPECT_TRUE(plots->isVisible());
        wait(3000);
        auto runs = runsOf("PLOT_BATTERY_VOLTAGE");
        ASSERT_FALSE(runs.empty());
        EXPECT_GE(runs.back().size(), 10);
        EXPECT_LE(runs.back().back().x(), 0.0);
        EXPECT_GT(runs.back().back().x(), -1.0); // the newest reading is at the right edge

        // Readable: units on the value axes, time on the other, a legend naming each trace.
        auto *currents = plots->findChild<QChartView *>("PLOT_CURRENTS")->chart();
        auto *y = static_cast<QValueAxis *>(currents->axes(Qt::Vertical).front());
        auto *x = static_cast<QValueAxis *>(currents->axes(Qt::Horizontal).front());
        EXPECT_EQ(y->titleText(), "A");
        EXPECT_EQ(x->titleText(), "seconds before now");
        EXPECT_EQ(x->min(), -30);
        QStringList legend;
        for (QLegendMarker *marker : currents->legend()->markers())
            if (marker->isVisible())
                legend << marker->label();
        EXPECT_EQ(legend.size(), 4);
        EXPECT_TRUE(legend.contains("Weaken current fbk"));
        SaveScreenshot(plots, "live_plots");

        // A controller that stops answering leaves a gap, not a line across it.
        sim->setFault(qensim::Fault::Silent);
        wait(3000);
        sim->setFault(qensim::Fault::None);
        wait(1500);
        runs = runsOf("PLOT_BATTERY_VOLTAGE");
        ASSERT_GE(runs.size(), 2u);
        double gap = runs.back().front().x() - runs[runs.size() - 2].back().x();
        EXPECT_GT(gap, 2.0) << "seconds between the runs";
        SaveScreenshot(plots, "live_plots_gap");

        // Paused, the picture stands still; resumed, it moves on.
        auto *pause = plots->findChild<QPushButton *>("PLOT_PAUSE");
        pause->click();
        auto frozen = runsOf("PLOT_BATTERY_VOLTAGE").back();
        wait(600);
        EXPECT_EQ(runsOf("PLOT_BATTERY_VOLTAGE").back(), frozen);
        EXPECT_TRUE(plots->findChild<QLabel *>("PLOT_NOTE")->text().startsWith("Paused at"));
        pause->click();
        wait(600);
        EXPECT_NE(runsOf("PLOT_BATTERY_VOLTAGE").back(), frozen);

        plots->findChild<QComboBox *>("PLOT_SPAN")->setCurrentIndex(1);
        EXPECT_EQ(x->min(), -120);

        plots->findChild<QPushButton *>("PLOT_SAVE")->click();
        QImage saved(ScreenshotPath("live_plots_saved"));
        EXPECT_FALSE(saved.isNull());
        EXPECT_GT(saved.height(), 6 * 150);
        chosen[FilePurpose::Picture] = dir.filePath("gone/plots.png").toStdString();
        plots->findChild<QPushButton *>("PLOT_SAVE")->click();
        EXPECT_TRUE(plots->findChild<QLabel *>("PLOT_NOTE")
                        ->text()
                        .startsWith("Could not save the picture to "));
    });
}

TEST_F(LiveToolWindows, TrafficMonitorExplainsAFaultInjectedExchange) {
    chosen[FilePurpose::TrafficText] = dir.filePath("traffic.txt").toStdString();
    runConnected([this] {
        EXPECT_TRUE(waitForReadings());
        choose("TOOLS_FAST");
        choose("TOOLS_TRAFFIC");
        QWidget *window = monitor();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        // One failure of each kind, then a sound line again.
        for (qensim::Fault fault : {qensim::Fault::Exception, qensim::Fault::OtherSlave,
                                    qensim::Fault::Corrupt, qensim::Fault::Silent}) {
            sim->setFault(fault, 1);
            wait(fault == qensim::Fault::Silent ? 2600 : 300);
        }
        sim->setFault(qensim::Fault::None);
        dataItem4[1].value = 3 * 32767.0 / 5; // "Throttle max volt" 3 V, as its "OK" does
        dataItem4[1].writeFlag = 1;
        EXPECT_TRUE(
            SpinUntil([] { return monitorLines().join("\n").contains("write echoed"); }, 6000));
        QString text = monitorLines().join("\n");
        for (const char *words :
             {"→  read 2748 ×26", "←  reply accepted", "exception 4: slave device failure",
              "from slave 2: not ours, ignored", "CRC error", "no answer (time-out)",
              "→  write 2609 = 19660", "reply accepted: write echoed"})
            EXPECT_TRUE(text.contains(words)) << words;
        EXPECT_TRUE(text.contains("[01 03 0A BC 00 1A")); // the live read's bytes
        QString counters = window->findChild<QLabel *>("TRAFFIC_COUNTERS")->text();
        EXPECT_TRUE(counters.contains("time-outs")) << counters.toStdString();
        SaveScreenshot(window, "traffic_monitor");

        // The filter hides the standing read, never a failure.
        window->findChild<QCheckBox *>("TRAFFIC_HIDE_LIVE")->setChecked(true);
        text = monitorLines().join("\n");
        EXPECT_FALSE(text.contains("read 2748 ×26"));
        EXPECT_TRUE(text.contains("no answer (time-out)"));
        EXPECT_TRUE(text.contains("write 2609 = 19660"));
        SaveScreenshot(window, "traffic_monitor_filtered");

        window->findChild<QPushButton *>("TRAFFIC_SAVE")->click();
        QFile saved(dir.filePath("traffic.txt"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        QString file = QString::fromUtf8(saved.readAll());
        EXPECT_TRUE(file.startsWith("qentool traffic, saved "));
        EXPECT_TRUE(file.contains("no answer (time-out)"));

        // Paused, nothing is added; cleared, nothing is left.
        window->findChild<QPushButton *>("TRAFFIC_PAUSE")->click();
        qsizetype before = monitorLines().size();
        wait(500);
        EXPECT_EQ(monitorLines().size(), before);
        window->findChild<QPushButton *>("TRAFFIC_CLEAR")->click();
        EXPECT_TRUE(monitor()->shownLines().isEmpty());
    });
}

} // namespace
