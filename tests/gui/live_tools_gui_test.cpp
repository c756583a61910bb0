// Fast live data, the live plots and the traffic monitor, as a technician uses them on the
// demo: switch fast live data on from TOOLS, watch the plots move, see a dropped
// controller leave a gap, and read a fault-injected exchange explained in words.
#include "serial/fast_live_data.h"
#include "tools/desktop/file_chooser.h"
#include "tools/desktop/live_plots_window.h"
#include "tools/desktop/traffic_monitor_window.h"
#include "tools_fixture.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QWheelEvent>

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
        auto *currents = plots->findChild<QChartView *>("PLOT_CURRENTS")->chart();
        auto *x = static_cast<QValueAxis *>(currents->axes(Qt::Horizontal).front());
        EXPECT_LE(runs.back().back().x(), x->max());
        EXPECT_GT(runs.back().back().x(), x->max() - 1.0); // the newest reading at the right edge

        // Readable: units on the value axes, and the list beside the charts as their legend,
        // naming each trace with its colour (the charts keep their height for the values).
        auto *y = static_cast<QValueAxis *>(currents->axes(Qt::Vertical).front());
        EXPECT_EQ(y->titleText(), "A");
        EXPECT_DOUBLE_EQ(x->max() - x->min(), 30);
        QStringList legend;
        auto *listed = plots->findChild<QListWidget *>("PLOT_VALUES");
        for (int i = 0; i < listed->count(); ++i)
            if (listed->item(i)->toolTip().contains("\"Currents\"") &&
                !listed->item(i)->icon().isNull())
                legend << listed->item(i)->text();
        EXPECT_EQ(legend.size(), 4);
        EXPECT_TRUE(legend.contains("Weaken current fbk"));
        SaveScreenshot(plots, "live_plots");

        // A controller that stops answering leaves a gap, not a line across it.
        sim->setFault(qensim::Fault::Silent);
        wait(3000);
        sim->setFault(qensim::Fault::None);
        // Once the readings come again (later on a loaded machine), a second run.
        SpinUntil([] { return runsOf("PLOT_BATTERY_VOLTAGE").size() >= 2; }, 10000);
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
        EXPECT_DOUBLE_EQ(x->max() - x->min(), 120);

        // The picture: every chart, under a title strip with the date and time span.
        plots->findChild<QPushButton *>("PLOT_SAVE")->click();
        QImage saved(ScreenshotPath("live_plots_saved"));
        QWidget *charts = plots->findChild<QWidget *>("PLOT_CHARTS");
        EXPECT_GT(saved.height(), charts->height() + 20);
        EXPECT_GE(saved.width(), charts->width());
        bool titled = false;
        for (int px = 0; px < saved.width() && !titled; ++px)
            for (int py = 0; py < 20 && !titled; ++py)
                titled = QColor(saved.pixel(px, py)).lightness() < 100;
        EXPECT_TRUE(titled) << "the title strip has its text";
        chosen[FilePurpose::Picture] = dir.filePath("gone/plots.png").toStdString();
        plots->findChild<QPushButton *>("PLOT_SAVE")->click();
        EXPECT_TRUE(plots->findChild<QLabel *>("PLOT_NOTE")
                        ->text()
                        .startsWith("Could not save the picture: "));
    });
}

// The charts stacked over one time axis; the mouse reads them, zooms and moves the time;
// what is plotted goes out as CSV.
TEST_F(LiveToolWindows, PlotsShareOneTimeAxisAndAreReadZoomedAndExported) {
    chosen[FilePurpose::PlotData] = dir.filePath("plots.csv").toStdString();
    runConnected([this] {
        EXPECT_TRUE(waitForReadings());
        choose("TOOLS_PLOTS");
        auto *plots = static_cast<LivePlotsWindow *>(toolWindow("LIVE_PLOTS"));
        wait(2500);
        plots->redraw();
        wait(200); // the charts lay themselves out

        // One time axis: the same stretch and the same plot-area edges on every chart; the
        // times are written under the lowest one only.
        QList<QChartView *> views = plots->findChildren<QChartView *>();
        ASSERT_EQ(views.size(), 6);
        QChart *first = views.front()->chart();
        auto axisOf = [](QChart *chart) {
            return static_cast<QValueAxis *>(chart->axes(Qt::Horizontal).front());
        };
        for (QChartView *view : views) {
            SCOPED_TRACE(view->objectName().toStdString());
            EXPECT_DOUBLE_EQ(axisOf(view->chart())->min(), axisOf(first)->min());
            EXPECT_DOUBLE_EQ(axisOf(view->chart())->max(), axisOf(first)->max());
            EXPECT_NEAR(view->chart()->plotArea().left(), first->plotArea().left(), 1.0);
            EXPECT_NEAR(view->chart()->plotArea().right(), first->plotArea().right(), 1.0);
            int times = 0;
            for (QGraphicsItem *item : view->chart()->childItems())
                if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
                    times +=
                        text->isVisible() &&
                        QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(text->text()).hasMatch();
            if (view == views.back())
                EXPECT_GE(times, 2) << "clock times under the lowest chart";
            else
                EXPECT_EQ(times, 0);
        }

        // The cursor: a line on every chart at the mouse's x, the time and values above.
        QChartView *speed = plots->findChild<QChartView *>("PLOT_MOTOR_SPEED");
        QRectF area = speed->chart()->plotArea();
        QPointF middle(area.left() + area.width() * 0.9, area.center().y());
        QMouseEvent move(QEvent::MouseMove, middle, speed->viewport()->mapToGlobal(middle),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(speed->viewport(), &move);
        // The whole readout, values with it (the line on screen shows the time and fault words;
        // the values stand in the list beside their names).
        QString readout = plots->findChild<QLabel *>("PLOT_CURSOR")->accessibleName();
        EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ").match(readout).hasMatch())
            << readout.toStdString();
        EXPECT_TRUE(readout.contains("Battery voltage ")) << readout.toStdString();
        EXPECT_TRUE(readout.contains(" RPM")) << readout.toStdString();
        for (QChartView *view : views) {
            auto lines = view->chart()->childItems();
            bool cursorThere = false;
            for (QGraphicsItem *item : lines)
                if (auto *line = dynamic_cast<QGraphicsLineItem *>(item))
                    cursorThere =
                        line->isVisible() && std::fabs(line->line().x1() - middle.x()) < 1.0;
            EXPECT_TRUE(cursorThere) << view->objectName().toStdString();
        }

        // The wheel narrows the time (still following now); a drag moves it to the past
        // and holds it; a double-click brings back the chosen window.
        QWheelEvent wheel(middle, speed->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(speed->viewport(), &wheel);
        EXPECT_EQ(plots->timeView().spanMs(), 24'000);
        EXPECT_TRUE(plots->timeView().following());
        QTest::mousePress(speed->viewport(), Qt::LeftButton, {}, middle.toPoint());
        QTest::mouseMove(speed->viewport(), (middle + QPointF(area.width() / 20, 0)).toPoint());
        QTest::mouseRelease(speed->viewport(), Qt::LeftButton, {},
                            (middle + QPointF(area.width() / 20, 0)).toPoint());
        EXPECT_FALSE(plots->timeView().following());
        EXPECT_TRUE(plots->findChild<QPushButton *>("PLOT_PAUSE")->isChecked());
        EXPECT_TRUE(plots->findChild<QLabel *>("PLOT_NOTE")->text().startsWith("Paused at"));
        long long held = plots->timeView().endMs(0);
        wait(400);
        EXPECT_EQ(plots->timeView().endMs(0), held) << "a held view stays put";
        QTest::mouseDClick(speed->viewport(), Qt::LeftButton, {}, middle.toPoint());
        EXPECT_EQ(plots->timeView().spanMs(), 30'000);
        SaveScreenshot(plots, "live_plots_cursor");

        // Export CSV: every reading of the ticked values over the time shown.
        auto *values = plots->findChild<QListWidget *>("PLOT_VALUES");
        for (int i = 1; i < values->count(); ++i)
            values->item(i)->setCheckState(i == 9 ? Qt::Checked : Qt::Unchecked);
        plots->findChild<QPushButton *>("PLOT_EXPORT")->click();
        SCOPED_TRACE(plots->findChild<QLabel *>("PLOT_NOTE")->text().toStdString());
        QFile csv(dir.filePath("plots.csv"));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], QString("\uFEFFtime,") + values->item(0)->text() + " (V)," +
                                values->item(9)->text() + " (RPM)");
        for (const QString &line : lines.mid(1))
            EXPECT_EQ(line.count(','), 2) << line.toStdString();
        EXPECT_TRUE(plots->findChild<QLabel *>("PLOT_NOTE")->text().startsWith("Exported "));
        values->item(0)->setCheckState(Qt::Unchecked);
        values->item(9)->setCheckState(Qt::Unchecked);
        plots->findChild<QPushButton *>("PLOT_EXPORT")->click();
        EXPECT_TRUE(
            plots->findChild<QLabel *>("PLOT_NOTE")->text().startsWith("Nothing is plotted"));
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

// A recording of half a minute of fast live data, opened again: the same readings at the
// same times as the live plots hold, the values as the recording rounded them, and the
// recording's own window to move along it.
TEST_F(LiveToolWindows, ARecordingOpensAsItWasPlotted) {
    chosen[FilePurpose::Recording] = dir.filePath("ride.csv").toStdString();
    chosen[FilePurpose::OpenRecording] = chosen[FilePurpose::Recording];
    runConnected([this] {
        EXPECT_TRUE(waitForReadings());
        choose("TOOLS_FAST");
        wait(500);
        choose("TOOLS_RECORD");
        wait(30'000);
        choose("TOOLS_RECORD"); // stops it
        choose("TOOLS_OPEN_RECORDING");
        auto *replay = static_cast<LivePlotsWindow *>(toolWindow("RECORDING_PLOTS"));
        ASSERT_NE(replay, nullptr);
        EXPECT_TRUE(replay->isVisible());
        const PlotHistory &recorded = replay->history();
        const PlotHistory &live =
            static_cast<LivePlotsWindow *>(toolWindow("LIVE_PLOTS"))->history();
        // The live plots take the journal ten times a second: the last row may be newer.
        SpinUntil([&] { return live.newestMs() >= recorded.newestMs(); }, 2000);
        std::vector<LiveReading> was = live.readings(recorded.oldestMs(), recorded.newestMs());
        std::vector<LiveReading> is = recorded.readings(recorded.oldestMs(), recorded.newestMs());
        EXPECT_GT(is.size(), 500u); // about 20 a second
        ASSERT_EQ(is.size(), was.size());
        std::vector<RegisterInfo> catalogue = LiveCatalogue();
        for (size_t i = 0; i < is.size(); ++i) {
            ASSERT_EQ(is[i].timeMs, was[i].timeMs) << "reading " << i;
            for (const RegisterInfo &info : catalogue) {
                // Three decimals in the file: the word back within its own step.
                double step = std::fabs(info.display(1) - info.display(0));
                EXPECT_NEAR(info.display(is[i].words[info.record]),
                            info.display(was[i].words[info.record]), std::max(step, 0.0006))
                    << info.label << " of reading " << i;
            }
        }
        // The same series drawn: the whole recording at first.
        auto *battery = replay->findChild<QChartView *>("PLOT_BATTERY_VOLTAGE");
        auto *series = static_cast<QLineSeries *>(battery->chart()->series().front());
        EXPECT_GT(series->count(), 100);
        EXPECT_EQ(replay->timeView().spanMs(), recorded.newestMs() - recorded.oldestMs());
        // A narrower window moved back along the slider.
        auto *span = replay->findChild<QComboBox *>("PLOT_SPAN");
        span->setCurrentIndex(0); // 30 s: the whole of it still
        auto *slider = replay->findChild<QSlider *>("PLOT_SLIDER");
        ASSERT_NE(slider, nullptr);
        slider->setValue(slider->maximum() / 2);
        EXPECT_EQ(replay->timeView().endMs(recorded.newestMs()),
                  recorded.oldestMs() + slider->maximum() / 2 * 100LL);
        wait(300); // the charts line up once laid out
        SaveScreenshot(replay, "recording_replayed");
        replay->close();
    });
}

} // namespace
