// What the plots save: a picture of every chart (with their legends) under a title that
// gives the date and the time span shown, and every reading of the values plotted over
// the time shown, in the recording's CSV format.
#pragma once

#include "tools/common/catalogue.h"
#include "tools/live/plot_history.h"

#include <QFont>
#include <QString>

#include <string>
#include <vector>

class PlotCharts;
class QWidget;

// Saves the charts as a PNG at path: what it did, in words ("Saved …", "Could not save …").
QString SavePlotPicture(const std::string &path, PlotCharts &charts, const QString &what,
                        long long fromMs, long long toMs, const QFont &font);
// Exports the readings of values from..to as CSV at path: what it did, in words.
QString ExportPlotReadings(const std::string &path, const PlotHistory &history,
                           const std::vector<RegisterInfo> &values, long long fromMs,
                           long long toMs);
