// "Export CSV" of the plots: the values plotted, over the stretch of time shown, every
// reading (not thinned as drawn), in the recording's format.
#pragma once

#include "tools/common/catalogue.h"
#include "tools/common/csv_text.h"
#include "tools/live/plot_history.h"

#include <string>
#include <vector>

// A header ("time", then "label (unit)" for each value) and one row per reading between
// fromMs and toMs.
std::string PlotDataCsv(const PlotHistory &history, const std::vector<RegisterInfo> &values,
                        long long fromMs, long long toMs, CsvFormat format);
